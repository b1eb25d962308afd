#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "assets/scriptHash.h"

namespace tarvelo {
namespace {

TEST(ScriptHash, HashesTheExactScriptText) {
    // SHA-256 vectors from FIPS 180-2 and of the empty text, base64-encoded.
    const std::pair<std::string, std::string> rows[] = {
        {"abc", "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='"},
        {"", "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "'sha256-JI1qYdIGOLjlwCaTDD5gOaM85Flk/yFn9uzt1BnbBsE='"},
        // A text with a zero byte inside is hashed whole, not up to the zero.
        {std::string("a\0b", 3), "'sha256-WbJxrhu8sdMdQZKYF/Sxb7Q5608xUgta0dXOmJIKcTg='"},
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
