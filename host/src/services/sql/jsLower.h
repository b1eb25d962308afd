#pragma once

#include <string>
#include <string_view>

struct sqlite3;

namespace tarvelo::sql {

/**
 * Lower-cases UTF-8 text exactly as the page's String.prototype.toLowerCase
 * does (full mappings such as İ to "i̇", and a final Σ to ς), so a search run
 * in SQL finds what the page's own search finds. SQLite's lower() changes
 * ASCII only. Bytes that are not UTF-8 pass through unchanged.
 */
[[nodiscard]] std::string js_lower(std::string_view text);

/** Adds js_lower(text) to a connection; NULL gives NULL. False if SQLite refused it. */
[[nodiscard]] bool register_js_lower(sqlite3* db);

}  // namespace tarvelo::sql
