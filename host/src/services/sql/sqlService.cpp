/*
 * Maps database names to open connections and hands each request to the connection registered
 * under its name. Loading checks the name, opens the file and registers the connection; statement
 * calls check their values first, then look the connection up and pass it a closure to run in its
 * session. The map is shared between threads under a reader/writer lock held only while the map is
 * read or changed, so opening, running and shutting down all happen outside it.
 */
#include "services/sql/sqlService.h"

#include <mutex>
#include <system_error>
#include <utility>

#include "services/sql/jsonText.h"
#include "services/sql/sqlConnection.h"

namespace tarvelo::sql {
namespace {

constexpr std::string_view scheme = "sqlite:";

Error invalid_url(const std::string& db) {
    return make_error("invalid connection url: " + db, ErrorKind::Invalid);
}

// A file name must stay inside the service's folder: the name comes from the
// page, and an absolute path or ".." would let it open or create files anywhere.
bool stays_inside(const std::filesystem::path& relative) {
    // Tests for a root path and not for an absolute one: on Windows "C:x" and "\x" are not
    // absolute, yet joining either to the folder would leave the folder.
    if (relative.has_root_path()) return false;
    // Compares whole path parts, so "a/../b.db" is refused while "a..b.db" passes.
    for (const auto& part : relative) {
        if (part == "..") return false;
    }
    return true;
}

// A missing list means no values; anything else but an array is refused.
Result<const Json*> values_of(const Json& values) {
    // Static because its address is returned; in the other case the pointer refers to the caller's
    // own value and lives only as long as that does.
    static const Json empty = Json::array();
    if (values.is_null()) return &empty;
    if (!values.is_array())
        return make_error("invalid values: expected an array", ErrorKind::Invalid);
    return &values;
}

}  // namespace

Error not_loaded(const std::string& db) {
    return make_error("database " + db + " not loaded", ErrorKind::NotFound);
}

SqlService::SqlService(std::filesystem::path folder, Limits limits)
    : m_folder(std::move(folder)), m_limits(limits) {}

SqlService::~SqlService() {
    std::map<std::string, std::shared_ptr<Connection>> open;
    {
        // The map is emptied under the lock and the connections are shut down after it, as each
        // may first have queued work to finish.
        std::unique_lock lock(m_mutex);
        open.swap(m_open);
    }
    for (auto& [name, connection] : open) connection->shut_down();
}

// Hands out a shared pointer, so a connection that close() or a reload takes off the map meanwhile
// still exists for the caller holding it.
Result<std::shared_ptr<Connection>> SqlService::find(const std::string& db) const {
    std::shared_lock lock(m_mutex);
    auto found = m_open.find(db);
    if (found == m_open.end()) return not_loaded(db);
    return found->second;
}

Result<std::string> SqlService::load(const std::string& db, const Json& options) {
    if (db.compare(0, scheme.size(), scheme) != 0) return invalid_url(db);
    const std::filesystem::path relative(db.substr(scheme.size()));
    if (!stays_inside(relative)) return invalid_url(db);

    bool create = true;
    if (options.is_object()) {
        auto flag = options.find("autoCreate");
        if (flag != options.end() && flag->is_boolean()) create = flag->get<bool>();
    }
    if (create) {
        // The error code is not looked at; whether the folder exists afterwards is what decides.
        std::error_code ignored;
        std::filesystem::create_directories(m_folder, ignored);
        if (!std::filesystem::is_directory(m_folder, ignored))
            return make_error("Couldn't create app config dir");
    }

    // Opened before the map is touched: if this fails, a connection already loaded under the name
    // stays in use.
    std::shared_ptr<Connection> opened =
        TRY(Connection::open(m_folder / relative, create, m_limits));
    std::shared_ptr<Connection> replaced;
    {
        std::unique_lock lock(m_mutex);
        // For a new name m_open[db] first adds an empty pointer, so replaced is null and nothing
        // is shut down.
        replaced = std::exchange(m_open[db], std::move(opened));
    }
    // Outside the lock: the old connection first finishes what it accepted.
    if (replaced) replaced->shut_down();

    std::string reply;
    append_json_string(reply, db);
    return reply;
}

Result<std::string> SqlService::execute(const std::string& db, const std::string& query,
                                        const Json& values) {
    const Json& bound = *TRY(values_of(values));
    // The closure may hold references to query and bound because run() waits for the reply.
    return TRY(find(db))->run(
        [&](Session& session) { return session.run(query, bound, Rows::Discard); });
}

Result<std::string> SqlService::select(const std::string& db, const std::string& query,
                                       const Json& values) {
    const Json& bound = *TRY(values_of(values));
    return TRY(find(db))->run(
        [&](Session& session) { return session.run(query, bound, Rows::Collect); });
}

bool SqlService::submit_statement(const std::string& db, std::string query, Json values, Rows rows,
                                  Finish finish) {
    auto list = values_of(values);
    if (!list) {
        // A refusal counts as answered: finish has had its error, so the result is true and the
        // caller must not send the request again.
        finish(list.error());
        return true;
    }
    if (values.is_null()) values = Json::array();
    auto connection = find(db);
    if (!connection) {
        finish(connection.error());
        return true;
    }
    // The work may run after this call has returned, so the closure owns the query and values. On
    // false they are gone with it; a caller that wants to fall back on the waiting form needs its
    // own copies.
    return connection.value()->try_submit(
        [query = std::move(query), values = std::move(values), rows](Session& session) {
            return session.run(query, values, rows);
        },
        std::move(finish));
}

bool SqlService::execute_async(const std::string& db, std::string query, Json values,
                               Finish finish) {
    return submit_statement(db, std::move(query), std::move(values), Rows::Discard,
                            std::move(finish));
}

bool SqlService::select_async(const std::string& db, std::string query, Json values,
                              Finish finish) {
    return submit_statement(db, std::move(query), std::move(values), Rows::Collect,
                            std::move(finish));
}

Result<std::string> SqlService::batch(const std::string& db,
                                      const std::vector<Statement>& statements,
                                      Transaction transaction) {
    // Checked in place: a restore's batch runs to megabytes, and a copy of it
    // would cost as much as reading it did. A null list binds nothing.
    for (const auto& statement : statements) {
        // All lists are checked before anything is queued, so a malformed one fails the batch
        // before its first statement runs. With per_row, [[1],[2]] passes and [1,2] is refused,
        // because 1 is not a list.
        const Json& values = *TRY(values_of(statement.values));
        if (!statement.per_row) continue;
        for (const auto& row : values) TRY(values_of(row));
    }
    return TRY(find(db))->run(
        [&](Session& session) { return session.run_batch(statements, transaction); });
}

Result<std::string> SqlService::close(const std::optional<std::string>& db) {
    std::vector<std::shared_ptr<Connection>> closing;
    {
        std::unique_lock lock(m_mutex);
        if (db) {
            auto found = m_open.find(*db);
            if (found == m_open.end()) return not_loaded(*db);
            closing.push_back(std::move(found->second));
            m_open.erase(found);
        } else {
            for (auto& [name, connection] : m_open) closing.push_back(std::move(connection));
            m_open.clear();
        }
    }
    for (auto& connection : closing) connection->shut_down();
    return std::string("null");
}

}  // namespace tarvelo::sql
