// Reads a picked image into a PNG data URL small enough to live in a settings
// row or a document (both store the logo as text). Used by the editor and the
// settings screen.

const ACCEPTED_TYPES = [
  'image/png',
  'image/jpeg',
  'image/jpg',
  'image/webp',
  'image/gif',
  'image/svg+xml',
  'image/bmp',
];

export const MAX_LOGO_BYTES = 8 * 1024 * 1024;
export const MAX_LOGO_SIDE = 600;

/** Output size for an image of the given natural size: never enlarged, longest side at most 600. */
export function logoSize(width: number, height: number): { width: number; height: number } {
  // Images without an intrinsic size (some SVGs) report 0; treat that side as the maximum.
  const w = width > 0 ? width : MAX_LOGO_SIDE;
  const h = height > 0 ? height : MAX_LOGO_SIDE;
  const scale = Math.min(1, MAX_LOGO_SIDE / Math.max(w, h));
  return { width: Math.max(1, Math.round(w * scale)), height: Math.max(1, Math.round(h * scale)) };
}

/** The message for a file that cannot be a logo, or null when its type and size are acceptable. */
export function logoFileProblem(type: string, size: number): string | null {
  if (!ACCEPTED_TYPES.includes(type)) return 'Please choose a PNG, JPG, WEBP or SVG image.';
  if (size > MAX_LOGO_BYTES) return 'Image is too large (max 8 MB).';
  return null;
}

function decodeImage(file: Blob): Promise<HTMLImageElement> {
  const url = URL.createObjectURL(file);
  return new Promise<HTMLImageElement>((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve(img);
    img.onerror = () => reject(new Error('Could not read this image.'));
    img.src = url;
  }).finally(() => URL.revokeObjectURL(url));
}

export async function readLogoImage(file: File): Promise<string> {
  const problem = logoFileProblem(file.type, file.size);
  if (problem) throw new Error(problem);
  const img = await decodeImage(file);
  const size = logoSize(img.naturalWidth, img.naturalHeight);
  const canvas = document.createElement('canvas');
  canvas.width = size.width;
  canvas.height = size.height;
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('Could not read this image.');
  try {
    ctx.drawImage(img, 0, 0, size.width, size.height);
    return canvas.toDataURL('image/png');
  } catch {
    // A canvas tainted by an image it may not export (an SVG pulling outside content).
    throw new Error('Could not read this image.');
  }
}
