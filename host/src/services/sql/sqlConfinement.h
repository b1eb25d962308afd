#pragma once

// What a connection refuses: the page sends whole SQL texts, so every setting
// here is the boundary between "its own database" and the rest of the machine.
// Private to the SQL service.
//
//   - no ATTACH or DETACH in any form (a bound or computed file name reaches
//     the authorizer as no name at all, and would open or create files
//     anywhere); VACUUM, which attaches a scratch database itself, is refused
//     with them;
//   - no extension loading, no fts3_tokenizer (one select of it returns a
//     native address, a call with two arguments installs one), no virtual
//     tables created or dropped (eponymous ones such as json_each and the
//     read-only pragma tables stay readable);
//   - defensive mode on and schema contents untrusted, so no statement can
//     write the schema or a shadow table directly;
//   - only the pragmas the interface and the service use (see the table in
//     sqlConfinement.cpp); every other one, and every other value, is "not
//     authorized";
//   - no string, blob or row above max_value_bytes.

#include <cstddef>

struct sqlite3;

namespace tarvelo::sql {

// The largest string, blob or row a statement may make or store. A logo of
// the largest size the interface accepts, copied into a document, is far
// below; a zeroblob or printf of a gigabyte is refused before it is built.
inline constexpr int max_value_bytes = 64 * 1024 * 1024;

// Applies every setting above; false when SQLite refused one of them (the
// connection must then not be used).
bool confine(sqlite3* db);

}  // namespace tarvelo::sql
