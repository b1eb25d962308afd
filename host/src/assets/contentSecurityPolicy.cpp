/*
 * Builds the policy by appending in order: the hashes must follow while script-src is still the
 * open directive, before the semicolon that ends it and starts connect-src.
 */
#include "assets/contentSecurityPolicy.h"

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

}  // namespace tarvelo
