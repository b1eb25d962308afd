/*
 * Appends JSON literals to the end of a caller's string, leaving what is already there, so a
 * larger value can be built in one buffer. Strings are copied in runs of plain ASCII; the byte
 * that ends a run is either escaped or, from 0x80 up, checked as UTF-8, and the check also says
 * how far to advance. Numbers go through std::to_chars, which ignores the locale and so never
 * writes a decimal comma.
 */
#include "services/sql/jsonText.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace tarvelo::sql {
namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

bool in_range(unsigned char byte, unsigned char low, unsigned char high) {
    return byte >= low && byte <= high;
}

// Length of the well-formed UTF-8 sequence starting at text[0], or 0 when it
// is not one. `consumed` then says how many bytes form the maximal invalid
// subpart to replace (at least 1).
std::size_t utf8_sequence(std::string_view text, std::size_t& consumed) {
    // `text` must not be empty, since its first byte is read unchecked.
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (in_range(lead, 0xC2, 0xDF)) {
        length = 2;
    } else if (in_range(lead, 0xE0, 0xEF)) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (in_range(lead, 0xF0, 0xF4)) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // no overlong forms
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        // A stray continuation byte, C0, C1 or anything from F5 up can start no sequence, so this
        // one byte is replaced alone.
        consumed = 1;
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= text.size()) {
            // The text ends inside the sequence. E2 82 at the very end stops at i = 2, and both
            // bytes become one replacement.
            consumed = i;
            return 0;
        }
        const auto byte = static_cast<unsigned char>(text[i]);
        // Only the second byte has the narrowed range; later ones may be anything from 80 to BF.
        const bool ok = i == 1 ? in_range(byte, low, high) : in_range(byte, 0x80, 0xBF);
        if (!ok) {
            // The offending byte is not counted, so it is looked at again as a possible start: E2
            // 28 yields one replacement and then "(".
            consumed = i;
            return 0;
        }
    }
    consumed = length;
    return length;
}

}  // namespace

void append_json_string(std::string& out, std::string_view bytes) {
    static constexpr char hex[] = "0123456789abcdef";
    // Room for the two quotes and unescaped content. Escapes can need more, up to six bytes for
    // one control character, and the string then grows by itself.
    out.reserve(out.size() + bytes.size() + 2);
    out.push_back('"');
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Copy the longest run that needs no attention in one go.
        std::size_t run = i;
        while (run < bytes.size()) {
            const auto c = static_cast<unsigned char>(bytes[run]);
            if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) break;
            ++run;
        }
        out.append(bytes.data() + i, run - i);
        i = run;
        // The run may have reached the end, where there is no byte left to examine.
        if (i >= bytes.size()) break;

        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x80) {
            std::size_t consumed = 0;
            if (utf8_sequence(bytes.substr(i), consumed) != 0) {
                out.append(bytes.data() + i, consumed);
            } else {
                out.append(replacement_character);
            }
            // `consumed` is at least 1 whether or not the sequence was valid, so the loop always
            // advances.
            i += consumed;
            continue;
        }
        switch (c) {
            case '"':
                out.append("\\\"");
                break;
            case '\\':
                out.append("\\\\");
                break;
            case '\b':
                out.append("\\b");
                break;
            case '\f':
                out.append("\\f");
                break;
            case '\n':
                out.append("\\n");
                break;
            case '\r':
                out.append("\\r");
                break;
            case '\t':
                out.append("\\t");
                break;
            default:
                out.append("\\u00");
                out.push_back(hex[c >> 4]);
                out.push_back(hex[c & 0xF]);
        }
        ++i;
    }
    out.push_back('"');
}

void append_json_int(std::string& out, std::int64_t value) {
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run
    // out of room and `ec` needs no check.
    char buffer[24];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, end);
}

void append_json_uint(std::string& out, std::uint64_t value) {
    char buffer[24];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, end);
}

void append_json_double(std::string& out, double value) {
    // JSON has no way to write NaN or infinity.
    if (!std::isfinite(value)) {
        out.append("null");
        return;
    }
    // Shortest round-trip form: "2", "0.1", "1e+300", "-0", all JSON numbers.
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, end);
}

}  // namespace tarvelo::sql
