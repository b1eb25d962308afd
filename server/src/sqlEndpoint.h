#pragma once

// POST /api/sql: the web variant's statements, answered through the same SQL
// service as the desktop host, so both run the same binding and conversion rules.
//
// Request bodies:
//   {"mode": "run", "sql": "...", "params": [...]}    -> {"rows": []}
//   {"mode": "all", "sql": "...", "params": [...]}    -> {"rows": [{...}, ...]}
//   {"mode": "batch", "statements": [{"sql": "...", "params": [...]}, ...]}
//                                                      -> {"rows": []}, all or nothing
// A batch too large for one body goes in parts inside one held transaction
// (services/sql/heldTransaction.h has its rules):
//   {"mode": "begin"}                                   -> {"transaction": "<id>"}
//   {"mode": "batch", "transaction": "<id>", "statements": [...]}
//                                                       -> {"rows": []}
//   {"mode": "commit", "transaction": "<id>"}           -> {"rows": []}
//   {"mode": "rollback", "transaction": "<id>"}         -> {"rows": []}
// A part for a transaction that no longer exists (undone after the idle
// limit of 30 s, or by a refused statement) or a begin that waited too long
// answers 409; an ordinary request that waited too long for one to end, 503.
// "params" may be absent or null (no values). Bodies nesting arrays or objects
// more than 64 levels deep are refused before they are parsed. Failures answer {"error": text}:
// 400 for a malformed request or a statement the database refuses, 500 when the
// service could not run it at all (busy, closed); the text is the service's,
// shown to the user unchanged.

#include <string>
#include <string_view>

#include "services/sql/sqlService.h"

namespace tarvelo::sql {
class HeldTransaction;
}

namespace tarvelo::server {

using sql::HeldTransaction;

struct JsonReply {
    int status;
    std::string body;  // JSON text
};

// Without `held`, only the ordinary modes are answered, and nothing waits.
JsonReply answer_sql(sql::SqlService& sql, const std::string& db, std::string_view request_body,
                     HeldTransaction* held = nullptr);

// {"error": message}; bytes that are not UTF-8 become U+FFFD.
std::string error_json(std::string_view message);

}  // namespace tarvelo::server
