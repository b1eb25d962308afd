/*
 * Checks Z85 encoding, which turns each four bytes into five characters, and the command keys
 * written in its alphabet: their length, their characters, that they differ, and that they are
 * compared whole.
 */
#include <gtest/gtest.h>

#include <array>
#include <set>

#include "ipc/commandKey.h"
#include "ipc/z85.h"

namespace tarvelo::ipc {
namespace {

TEST(Z85, EncodesTheZeroMqReferenceVector) {
    const std::array<std::uint8_t, 8> bytes{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
    EXPECT_EQ(z85_encode(bytes), "HelloWorld");
}

TEST(Z85, EncodesTheExtremeGroups) {
    // In base 85 the second group has the digits 82, 23, 54, 12 and 0, which stand for %, n, S, c
    // and 0 in the alphabet.
    const std::array<std::uint8_t, 8> bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    // 0 -> five zero digits; 2^32-1 = 82*85^4 + ... -> "%nSc0"
    EXPECT_EQ(z85_encode(bytes), "00000%nSc0");
}

TEST(Z85, RefusesLengthsThatAreNotWholeGroups) {
    // One whole group and one byte over: the input is refused, not padded.
    const std::array<std::uint8_t, 5> bytes{1, 2, 3, 4, 5};
    EXPECT_EQ(z85_encode(bytes), std::nullopt);
}

TEST(CommandKey, IsTwentyZ85CharactersAndNewEachTime) {
    const std::string alphabet =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
    // A set drops duplicates, so twenty entries at the end mean twenty different keys.
    std::set<std::string> keys;
    for (int i = 0; i < 20; ++i) {
        auto key = make_command_key();
        ASSERT_TRUE(key) << key.error().message;
        EXPECT_EQ(key.value().size(), command_key_length);
        EXPECT_EQ(key.value().find_first_not_of(alphabet), std::string::npos) << key.value();
        keys.insert(key.value());
    }
    EXPECT_EQ(keys.size(), 20u);
}

TEST(CommandKey, ComparesWholeKeys) {
    EXPECT_TRUE(same_key("abcde", "abcde"));
    // Differs in the last character only, and the next key is a mere beginning of the first;
    // neither may pass as equal.
    EXPECT_FALSE(same_key("abcde", "abcdf"));
    EXPECT_FALSE(same_key("abcde", "abcd"));
    EXPECT_FALSE(same_key("abcde", ""));
}

}  // namespace
}  // namespace tarvelo::ipc
