#pragma once

// JSON text from outside the process (the page's channel messages, the
// server's request bodies) is parsed only after its nesting depth is checked.
// The parser itself keeps its own stack, but copying, printing and binding a
// parsed value recurse once per level: a 200 KB array nested 100,000 deep
// would overflow the thread's stack there. Nothing we are sent nests more than
// a handful of levels.

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvelo {

inline constexpr std::size_t max_json_depth = 64;

// "values nested more than 64 levels deep"
std::string too_deep_text();

// True when arrays and objects in `text` nest deeper than `limit` (brackets
// inside strings do not count). Linear, without recursion; the text need not
// be valid JSON.
bool nests_deeper_than(std::string_view text, std::size_t limit = max_json_depth);

}  // namespace tarvelo
