#pragma once

// SQL access for the interface: opens SQLite files by name, runs statements with
// positional parameters and answers with JSON text.
//
// Design: each open database has ONE connection, owned by one worker thread that
// runs requests from a bounded queue in arrival order. Every per-connection
// setting (foreign keys, busy timeout, anything a caller sets with PRAGMA) thus
// applies to every statement, and SQLite never sees two threads on one handle.
//
// Names are "sqlite:" + a file path relative to the folder given to the
// constructor. Parameters are a JSON array bound in order to the statement's
// placeholders: null -> NULL, string -> TEXT, every number -> REAL (never
// INTEGER; column affinity converts whole values), true/false/array/object ->
// TEXT holding their JSON text. Missing values leave placeholders NULL and
// surplus values are ignored. Results are converted by storage class: INTEGER
// -> 64-bit integer, REAL -> number (non-finite -> null), TEXT -> string (bytes
// that are not UTF-8 become U+FFFD), BLOB -> array of byte values, NULL -> null.
// Rows keep column order; a repeated column name keeps its first position and
// takes the later column's value.
//
// Error texts are the ones the page shows; every "error returned from
// database" is ErrorKind::Database with SQLite's extended code, the others carry
// their own kind (Invalid, NotFound, Busy, Internal):
//   "invalid connection url: <name>"            name is not "sqlite:<relative path>"
//                                                (absolute paths and ".." are refused)
//   "database <name> not loaded"                 no load before execute/select/batch/close
//   "error returned from database: (code: N) M"  N = sqlite3_extended_errcode (1 for a
//                                                syntax error, 787 for a foreign key,
//                                                2067 for UNIQUE), M = sqlite3_errmsg
//   "pool timed out while waiting for an open connection"
//                                                the request could not start within the
//                                                acquire timeout (30 s) because the
//                                                connection was busy with earlier work
//   "error communicating with database: <system text>"
//                                                the connection was closed while the
//                                                request was on its way
//   "Couldn't create app config dir"             the folder could not be created on load
//
// Statements are confined to the database they were sent to (sqlConfinement.h):
// ATTACH, DETACH, VACUUM, extension loading, fts3_tokenizer, virtual tables
// and every pragma but a listed few are answered with
// "error returned from database: (code: 23) not authorized" (or, for what is
// only found out while running, "(code: 23) authorization denied"). A
// statement that runs past the statement timeout or builds a reply past the
// reply cap is stopped:
//   "error returned from database: (code: 9) interrupted: the statement ran longer than N s"
//   "error returned from database: (code: 18) the result is larger than N MiB"
//
// A query text may hold several statements; they run in order and take the
// values one after another (a statement's placeholders consume as many values
// as it has parameters). The interface sends one statement per call.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "core/result.h"

namespace tarvelo::sql {

class Connection;
enum class Rows;

// "database <name> not loaded" (ErrorKind::NotFound).
Error not_loaded(const std::string& db);

struct Statement {
    std::string query;
    Json values = Json::array();
    // values is a list of value lists and the text runs once with each: many
    // rows through one prepared statement, the text sent and looked up once.
    bool per_row = false;
};

// Who owns the transaction a batch runs in.
enum class Transaction {
    Own,   // the batch begins and commits (or rolls back) its own
    Held,  // the caller has run BEGIN and will COMMIT or ROLLBACK; a failing
           // statement leaves the transaction open for the caller to end
};

struct Limits {
    // How long a request may wait for the connection before it gives up.
    std::chrono::milliseconds acquire_timeout{30000};
    // Requests that may wait in a connection's queue; further callers block.
    std::size_t queue_capacity = 50;
    // A statement still running after this long is stopped, so an endless
    // recursive select from the page cannot hold the connection (or fill the
    // disk with its temporary results) for ever.
    std::chrono::milliseconds statement_timeout{30000};
    // The largest reply a select may build: a browser cannot take a longer
    // text in one piece, and an endless select would otherwise fill memory.
    std::size_t max_reply_bytes = 512u * 1024 * 1024;
};

class SqlService {
public:
    explicit SqlService(std::filesystem::path folder, Limits limits = {});
    ~SqlService();

    SqlService(const SqlService&) = delete;
    SqlService& operator=(const SqlService&) = delete;

    // Opens (or reopens) a database. options: {"autoCreate": bool} (default true).
    // Reply: the name as a JSON string.
    Result<std::string> load(const std::string& db, const Json& options = Json::object());
    // Reply: [rowsChanged, lastInsertRowId].
    Result<std::string> execute(const std::string& db, const std::string& query,
                                const Json& values = Json::array());
    // Reply: array of row objects.
    Result<std::string> select(const std::string& db, const std::string& query,
                               const Json& values = Json::array());
    // execute and select without a thread waiting for the connection: the
    // reply reaches `finish` on the connection's worker (a refusal found before
    // queueing, at once on the caller's thread). False, and `finish` is never
    // called, when the connection's queue is full or closing: the caller then
    // uses the waiting forms above.
    using Finish = std::function<void(Result<std::string>)>;
    [[nodiscard]] bool execute_async(const std::string& db, std::string query, Json values,
                                     Finish finish);
    [[nodiscard]] bool select_async(const std::string& db, std::string query, Json values,
                                    Finish finish);
    // Runs every statement in one BEGIN IMMEDIATE ... COMMIT; all or nothing.
    // Reply: null, or the failing statement's error text.
    Result<std::string> batch(const std::string& db, const std::vector<Statement>& statements,
                              Transaction transaction = Transaction::Own);
    // Closes one database, or all when db is absent. Reply: null.
    Result<std::string> close(const std::optional<std::string>& db = std::nullopt);

private:
    Result<std::shared_ptr<Connection>> find(const std::string& db) const;
    bool submit_statement(const std::string& db, std::string query, Json values, Rows rows,
                          Finish finish);

    std::filesystem::path m_folder;
    Limits m_limits;
    mutable std::shared_mutex m_mutex;
    std::map<std::string, std::shared_ptr<Connection>> m_open;
};

}  // namespace tarvelo::sql
