#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/contentSecurityPolicy.h"

namespace tarvelo {
namespace {

TEST(ContentSecurityPolicy, ListsTheFiveDirectivesInOrder) {
    EXPECT_EQ(content_security_policy({}, "http://ipc.localhost"),
              "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; "
              "script-src 'self'; connect-src ipc: http://ipc.localhost");
}

TEST(ContentSecurityPolicy, AddsScriptHashesToScriptSrcOnly) {
    const std::vector<std::string> hashes{csp_hash("a()"), csp_hash("b()")};
    EXPECT_EQ(content_security_policy(hashes, "'self'"),
              "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; "
              "script-src 'self' " +
                  hashes[0] + " " + hashes[1] + "; connect-src ipc: 'self'");
}

TEST(ContentSecurityPolicy, LeavesConnectSrcAloneWithoutAnOrigin) {
    const std::string policy = content_security_policy({}, "");
    EXPECT_TRUE(policy.ends_with("; connect-src ipc:")) << policy;
}

TEST(ContentSecurityPolicy, HashesTheExactScriptText) {
    // SHA-256 vectors from FIPS 180-2 and of the empty text, base64-encoded.
    const std::pair<std::string, std::string> rows[] = {
        {"abc", "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='"},
        {"", "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "'sha256-JI1qYdIGOLjlwCaTDD5gOaM85Flk/yFn9uzt1BnbBsE='"},
    };
    for (const auto& [text, expected] : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(csp_hash(text), expected);
    }
    // One byte of whitespace is a different script.
    EXPECT_NE(csp_hash("abc "), csp_hash("abc"));
}

}  // namespace
}  // namespace tarvelo
