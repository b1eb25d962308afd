// Settings fixed when the interface is built. The defaults are neutral; a
// packager may replace this file.

/** The maker's website, linked from the page footer and the sign-in panel. */
export const MAKER_URL = 'https://example.com/';
export const MAKER_LINK_TEXT = 'Made by the Tarvelo team';

/** Start of the WhatsApp click-to-chat address; the phone number follows. */
export const WHATSAPP_CHAT_BASE = 'https://wa.me/';

export const PRODUCT_NAME = 'Tarvelo Invoice Generator';
