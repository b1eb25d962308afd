#pragma once

// The statements of one connection: preparing (with a cache), binding values,
// stepping and writing the reply. Used only on the connection's worker thread.

#include <chrono>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "core/result.h"
#include "services/sql/sqlService.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tarvelo::sql {

// "error returned from database: (code: N) <text>", ErrorKind::Database with code N.
Error database_error(int code, std::string_view text);
// The same for the handle's last error: its extended code and sqlite3_errmsg.
Error database_error(sqlite3* db);

enum class Rows { Discard, Collect };
class ReplyText;

// What the worker runs a request against: the handle and its statement cache.
class Session {
public:
    Session(sqlite3* db, Limits limits);
    ~Session();

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Runs every statement of `query` with `values`. With Rows::Collect the
    // reply is the array of row objects, otherwise [changes,lastRowId].
    Result<std::string> run(const std::string& query, const Json& values, Rows rows);
    // The whole list in one transaction (its own, or one the caller holds); reply "null".
    Result<std::string> run_batch(const std::vector<Statement>& statements,
                                  Transaction transaction);

private:
    struct StatementDeleter {
        void operator()(sqlite3_stmt* statement) const;
    };
    using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementDeleter>;
    using CacheEntry = std::pair<std::string, StatementPtr>;

    sqlite3_stmt* cached(const std::string& query);
    void remember(const std::string& query, StatementPtr statement);
    Result<bool> exec(const char* sql);

    // One request: each statement of the text is prepared (or taken from the
    // cache), bound to its share of the values, then stepped into the reply.
    struct Prepared {
        sqlite3_stmt* statement;  // nullptr once only blanks or comments remain
        StatementPtr owned;       // set when it is not kept in the cache
    };
    Result<Prepared> prepare_next(const std::string& query, const char*& next);
    // The text once with each of `rows` (value lists).
    Result<std::monostate> run_rows(const std::string& query, const Json& rows);
    Result<std::monostate> step(sqlite3_stmt* statement, ReplyText& reply);
    static int on_progress(void* session);

    sqlite3* m_db;
    Limits m_limits;
    // Set while a statement from the caller runs; the progress handler stops
    // it once passed. Never set for BEGIN, COMMIT or ROLLBACK.
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    bool m_ran_out = false;
    // Most recently used first; bounded so a stream of distinct texts cannot
    // hold unbounded prepared statements.
    std::list<CacheEntry> m_cache;
    std::unordered_map<std::string, std::list<CacheEntry>::iterator> m_cache_index;
};

}  // namespace tarvelo::sql
