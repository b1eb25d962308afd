#include "assets/contentSecurityPolicy.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

namespace tarvelo {

std::string content_security_policy(std::span<const std::string> script_hashes,
                                    std::string_view connect_origin) {
    std::string policy =
        "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; "
        "script-src 'self'";
    for (const auto& hash : script_hashes) {
        policy += ' ';
        policy += hash;
    }
    policy += "; connect-src ipc:";
    if (!connect_origin.empty()) {
        policy += ' ';
        policy += connect_origin;
    }
    return policy;
}

std::string csp_hash(std::string_view script_text) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(script_text.data()), script_text.size(), digest);
    // 32 bytes -> 44 base64 characters, plus the terminating zero EVP writes.
    unsigned char encoded[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
    const int length = EVP_EncodeBlock(encoded, digest, SHA256_DIGEST_LENGTH);
    return "'sha256-" + std::string(reinterpret_cast<const char*>(encoded), length) + "'";
}

}  // namespace tarvelo
