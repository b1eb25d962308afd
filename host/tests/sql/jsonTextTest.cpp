/*
 * Checks the functions that append strings, doubles and 64-bit integers to a growing JSON text.
 * Strings are compared byte by byte and also given to nlohmann::json, so that a second parser
 * confirms the result is valid. Doubles are parsed back and compared by value, integers by their
 * exact digits.
 */
#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "services/sql/jsonText.h"

namespace tarvelo::sql {
namespace {

struct StringCase {
    std::string input;
    std::string expected;
};

TEST(JsonText, StringsAreEscapedAndInvalidUtf8Replaced) {
    // EF BF BD is U+FFFD in UTF-8. The cut-off pair E2 82 could begin a valid character, so it is
    // replaced once, whereas C0 can never start one and C0 AF gives two replacements. ED A0 80
    // gives three and F4 90 80 80 four, because the second byte already rules out the sequence.
    // The byte 7F is valid in JSON and stays unescaped.
    const StringCase cases[] = {
        {"", R"("")"},
        {"plain", R"("plain")"},
        {"quote \" backslash \\", R"("quote \" backslash \\")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string("nul\0x", 5), R"("nul\u0000x")"},
        {"\x01\x1f\x7f", "\"\\u0001\\u001f\x7f\""},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
         "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
        // Lone continuation byte, truncated sequences, overlong form, surrogate,
        // beyond U+10FFFF: each maximal invalid subpart becomes one U+FFFD.
        {"a\x80z", "\"a\xEF\xBF\xBDz\""},
        {"a\xE2\x82", "\"a\xEF\xBF\xBD\""},
        {"\xE2\x82z", "\"\xEF\xBF\xBDz\""},
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xFF", "\"\xEF\xBF\xBD\""},
    };
    for (const auto& [input, expected] : cases) {
        std::string out;
        append_json_string(out, input);
        EXPECT_EQ(out, expected) << "input bytes: " << input.size();
        EXPECT_TRUE(nlohmann::json::accept(out)) << out;
    }
}

TEST(JsonText, NumbersReadBackExactly) {
    const double doubles[] = {0.0,
                              -0.0,
                              2.0,
                              2.5,
                              0.1,
                              1e300,
                              -1e-300,
                              123456.789,
                              std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::denorm_min()};
    for (double value : doubles) {
        std::string out;
        append_json_double(out, value);
        // The printed digits must be enough to restore the same double, from the smallest denormal
        // up to the maximum. Since -0.0 == 0.0, this compares the value and not the sign of zero.
        EXPECT_EQ(nlohmann::json::parse(out).get<double>(), value) << out;
    }
    std::string whole;
    append_json_double(whole, 2.0);
    EXPECT_EQ(whole, "2");

    // JSON has no notation for infinities or NaN, so null stands in and the text stays parseable.
    for (double value :
         {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
          std::numeric_limits<double>::quiet_NaN()}) {
        std::string out;
        append_json_double(out, value);
        EXPECT_EQ(out, "null");
    }

    // Both limits go into one string, which also shows that the function appends and does not
    // overwrite. The minimum has no positive counterpart in 64 bits, so negating it before
    // printing would overflow.
    std::string integers;
    append_json_int(integers, std::numeric_limits<std::int64_t>::min());
    integers.push_back(' ');
    append_json_int(integers, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(integers, "-9223372036854775808 9223372036854775807");
}

}  // namespace
}  // namespace tarvelo::sql
