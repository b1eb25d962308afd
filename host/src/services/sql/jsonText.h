#pragma once

// Appends JSON value text to a string. Used for result rows, where building a
// nlohmann::json per cell would cost more than the statement itself and would
// sort or reject keys.

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvelo::sql {

// A JSON string literal. Bytes that are not well-formed UTF-8 (SQLite TEXT is
// not checked) are replaced by U+FFFD, one per maximal invalid subpart, so the
// output is always valid JSON.
void append_json_string(std::string& out, std::string_view bytes);

void append_json_int(std::string& out, std::int64_t value);
void append_json_uint(std::string& out, std::uint64_t value);

// Shortest text that reads back to the same double; null when not finite.
void append_json_double(std::string& out, double value);

}  // namespace tarvelo::sql
