/*
 * Hashes the script's bytes with SHA-256 and base64-encodes the raw 32-byte digest, not its hex
 * form. A single changed space in the script gives a different expression, which no longer
 * matches.
 */
#include "assets/scriptHash.h"

#include <glib.h>

#include <array>

namespace tarvelo {

std::string csp_hash(std::string_view script_text) {
    std::array<guint8, 32> digest{};
    gsize length = digest.size();
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(checksum, reinterpret_cast<const guchar*>(script_text.data()),
                      static_cast<gssize>(script_text.size()));
    g_checksum_get_digest(checksum, digest.data(), &length);
    g_checksum_free(checksum);
    gchar* encoded = g_base64_encode(digest.data(), length);
    std::string source = "'sha256-" + std::string(encoded) + "'";
    g_free(encoded);
    return source;
}

}  // namespace tarvelo
