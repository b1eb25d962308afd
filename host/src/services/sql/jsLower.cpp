/*
 * Lower-cases UTF-8 text and offers the result to SQL as a one-argument function. Pure ASCII is
 * handled byte by byte; other text is first decoded into code points, because the result for a
 * capital sigma depends on the letters around it. Each code point then tries the sigma rule, the
 * one-to-one table and the one-to-many table in that order, and failing those its original bytes
 * are copied. No state is kept between calls.
 */
#include "services/sql/jsLower.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "services/sql/jsLowerTable.h"

namespace tarvelo::sql {
namespace {

namespace table = js_lower_table;

// Lies above 0x10FFFF, the largest code point, so no decoded character can equal it.
constexpr std::uint32_t not_utf8 = 0xFFFFFFFF;
constexpr std::uint32_t capital_sigma = 0x3A3;
constexpr std::uint32_t small_sigma = 0x3C3;
constexpr std::uint32_t final_sigma = 0x3C2;

// `begin` and `size` count bytes in the decoded text, so a CodePoint is only meaningful together
// with that same text.
struct CodePoint {
    std::uint32_t value;
    std::size_t begin;
    std::size_t size;
};

/** Splits text into code points; a byte that starts no valid sequence stands alone as `not_utf8`.
 */
std::vector<CodePoint> decode(std::string_view text) {
    std::vector<CodePoint> out;
    out.reserve(text.size());
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = byte(i);
        std::size_t size = 0;
        std::uint32_t value = 0;
        // Smallest value that needs this many bytes. It rejects overlong forms: E0 80 80 decodes
        // to 0, which is below 0x800.
        std::uint32_t least = 0;
        if (lead < 0x80) {
            size = 1;
            value = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            size = 2;
            value = lead & 0x1Fu;
            least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            size = 3;
            value = lead & 0x0Fu;
            least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            size = 4;
            value = lead & 0x07u;
            least = 0x10000;
        }
        // The length test must come before the loop, which would otherwise read past the end when
        // the text stops inside a sequence.
        bool valid = size != 0 && i + size <= text.size();
        for (std::size_t k = 1; valid && k < size; ++k) {
            const unsigned char next = byte(i + k);
            valid = (next & 0xC0u) == 0x80u;
            value = (value << 6) | (next & 0x3Fu);
        }
        // Surrogates are refused as well: ED A0 80 decodes to 0xD800.
        valid = valid && value >= least && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
        if (!valid) {
            out.push_back({not_utf8, i, 1});
            // Moves on by one byte only, so the next byte gets its own chance as a lead: E2 41
            // gives `not_utf8` and then "A".
            ++i;
            continue;
        }
        out.push_back({value, i, size});
        i += size;
    }
    return out;
}

// Appends the UTF-8 form of `cp` without checking its range. For example 0x3C2 takes the two-byte
// branch: 0xC0 | 0xF is CF and 0x80 | 0x02 is 82.
void encode(std::uint32_t cp, std::string& out) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

template <std::size_t N>
bool in_ranges(const table::Range (&ranges)[N], std::uint32_t cp) {
    // The ranges must be sorted and must not overlap. The search finds the first range starting
    // after `cp`, so only the one before it can contain `cp`; if there is none before it, `cp`
    // lies below the whole table.
    const auto* it =
        std::upper_bound(std::begin(ranges), std::end(ranges), cp,
                         [](std::uint32_t c, const table::Range& r) { return c < r.first; });
    return it != std::begin(ranges) && cp <= (it - 1)->last;
}

enum class Casing { None, Cased, Ignorable };

/** As the page's engine sees it: a letter that is both cased and case-ignorable is skipped over. */
Casing casing(std::uint32_t cp) {
    if (cp == not_utf8) return Casing::None;
    if (in_ranges(table::case_ignorable, cp)) return Casing::Ignorable;
    if (in_ranges(table::cased, cp)) return Casing::Cased;
    return Casing::None;
}

/** Whether a cased letter comes next in `step` direction, past any case-ignorable ones. */
bool cased_beside(const std::vector<CodePoint>& cps, std::size_t at, int step) {
    // The index is signed so that stepping back from 0 gives -1 and ends the loop instead of
    // wrapping round.
    for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(at) + step;
         i >= 0 && i < static_cast<std::ptrdiff_t>(cps.size()); i += step) {
        const Casing c = casing(cps[static_cast<std::size_t>(i)].value);
        // The first code point that is not ignorable decides. A malformed byte counts as None, so
        // it ends a word just as a space does.
        if (c != Casing::Ignorable) return c == Casing::Cased;
    }
    return false;
}

void lower_one(const std::vector<CodePoint>& cps, std::size_t at, std::string_view text,
               std::string& out) {
    const CodePoint& cp = cps[at];
    if (cp.value == capital_sigma) {
        // In "ΟΣ" the sigma has a cased letter before it and none after, so it becomes ς. A lone
        // "Σ" has none before it and becomes σ.
        const bool last_of_word = cased_beside(cps, at, -1) && !cased_beside(cps, at, +1);
        encode(last_of_word ? final_sigma : small_sigma, out);
        return;
    }
    // Binary search, so `singles` must stay sorted by `from`.
    const auto* single =
        std::lower_bound(std::begin(table::singles), std::end(table::singles), cp.value,
                         [](const table::Single& s, std::uint32_t c) { return s.from < c; });
    if (single != std::end(table::singles) && single->from == cp.value) {
        encode(single->to, out);
        return;
    }
    for (const auto& multiple : table::multiples) {
        if (multiple.from != cp.value) continue;
        for (std::uint32_t k = 0; k < multiple.length; ++k) encode(multiple.to[k], out);
        return;
    }
    // Copying the source bytes, not re-encoding the value, is what carries a malformed byte
    // through unchanged.
    out.append(text.substr(cp.begin, cp.size));
}

void js_lower_function(sqlite3_context* context, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // The text call must precede sqlite3_value_bytes: it may convert the value to UTF-8, and the
    // byte count has to describe the converted text.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    if (bytes == nullptr) {
        sqlite3_result_error_nomem(context);
        return;
    }
    const std::string lowered =
        js_lower(std::string_view(bytes, static_cast<std::size_t>(sqlite3_value_bytes(argv[0]))));
    // SQLITE_TRANSIENT makes SQLite take its own copy, needed because `lowered` is destroyed on
    // return.
    sqlite3_result_text64(context, lowered.data(), lowered.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

}  // namespace

std::string js_lower(std::string_view text) {
    std::string out;
    // Only a first guess at the size: "İ" grows from two bytes to three.
    out.reserve(text.size());
    // Most searched text is ASCII: lower it without decoding.
    if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; })) {
        for (const char c : text)
            out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
        return out;
    }
    const std::vector<CodePoint> cps = decode(text);
    for (std::size_t i = 0; i < cps.size(); ++i) lower_one(cps, i, text, out);
    return out;
}

// SQLITE_INNOCUOUS matters because confine() turns off trust in the schema; without the flag,
// views and triggers could not call js_lower. SQLITE_DETERMINISTIC promises the same output for
// the same input, which SQLite requires of functions used in indexes.
bool register_js_lower(sqlite3* db) {
    return sqlite3_create_function_v2(
               db, "js_lower", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
               js_lower_function, nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace tarvelo::sql
