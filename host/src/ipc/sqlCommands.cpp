/*
 * Builds the "sql" plugin, which reads a command's arguments, runs it on the SqlService and passes
 * the reply on. The operations share one HeldTransactions, which orders ordinary commands around a
 * transaction the page holds open. load registers a database there; begin hands out an id, which
 * commit, rollback and the batches inside that transaction send back as `transaction`. execute and
 * select also have a start form that bypasses the worker when there is no need to wait. The
 * service is kept by reference and must outlive the plugin.
 */
#include "ipc/sqlCommands.h"

#include <memory>
#include <mutex>

#include "ipc/args.h"
#include "services/sql/sqlService.h"

namespace tarvelo::ipc {

namespace {
// One held transaction per database the page has loaded, made at its first
// load so that every later command on it is counted by outside().
class HeldTransactions {
public:
    HeldTransactions(sql::SqlService& service, sql::HeldLimits limits)
        : m_service(service), m_limits(limits) {}

    // The lock covers the lookup only. The pointer stays usable afterwards because entries are
    // never removed or replaced while this object lives.
    sql::HeldTransaction* find(const std::string& db) {
        std::lock_guard lock(m_mutex);
        auto it = m_held.find(db);
        return it == m_held.end() ? nullptr : it->second.get();
    }

    void add(const std::string& db) {
        std::lock_guard lock(m_mutex);
        // A second load keeps the existing entry: replacing it would destroy a HeldTransaction
        // that another thread may be using through find().
        if (!m_held.contains(db))
            m_held[db] = std::make_unique<sql::HeldTransaction>(m_service, db, m_limits);
    }

    // Runs a command that is not part of a held transaction once none is open.
    Result<JsonText> outside(const std::string& db, const std::function<Result<JsonText>()>& work) {
        // A database not yet loaded has no entry, so its first load runs directly.
        sql::HeldTransaction* held = find(db);
        if (!held) return work();
        // This error is what the caller gets if held->outside() returns without running the work.
        Result<JsonText> reply = make_error(std::string(sql::k_transaction_busy));
        (void)held->outside([&] { reply = work(); });
        return reply;
    }

private:
    sql::SqlService& m_service;
    sql::HeldLimits m_limits;
    std::mutex m_mutex;
    std::map<std::string, std::unique_ptr<sql::HeldTransaction>> m_held;
};

enum class Answer { Changes, Rows };

// An error keeps its kind and code; the text is passed on unparsed.
Result<JsonText> pass_through(Result<std::string> reply) {
    if (!reply) return reply.error();
    return JsonText{std::move(reply.value())};
}

struct StatementArgs {
    std::string db;
    std::string query;
    Json values;
};

// All three arguments are required: a statement without parameters still sends `values` as []. The
// parts are copies, so callers may move from them without touching the input.
Result<StatementArgs> read_statement(const CommandInput& in) {
    ArgReader args(in);
    auto db = args.string("db");
    if (!db) return db.error();
    auto query = args.string("query");
    if (!query) return query.error();
    auto values = args.array("values");
    if (!values) return values.error();
    return StatementArgs{std::move(db.value()), std::move(query.value()),
                         std::move(values.value())};
}

// Unlike in a single statement, `values` may be absent or null here and becomes []: {"query":
// "SELECT 1"} is enough. One malformed item refuses the whole list before any of it runs.
Result<std::vector<sql::Statement>> read_statements(const ArgReader& args) {
    auto list = args.array("statements");
    if (!list) return list.error();
    std::vector<sql::Statement> statements;
    statements.reserve(list.value().size());
    for (const Json& item : list.value()) {
        if (!item.is_object()) return args.invalid("statements", type_mismatch(item, "a map"));
        auto query = item.find("query");
        if (query == item.end() || !query->is_string())
            return args.invalid("statements", "every statement needs a `query` string");
        sql::Statement statement{query->get<std::string>(), Json::array()};
        if (auto values = item.find("values"); values != item.end() && !values->is_null()) {
            if (!values->is_array())
                return args.invalid("statements",
                                    "`values`: " + type_mismatch(*values, "a sequence"));
            statement.values = *values;
        }
        statements.push_back(std::move(statement));
    }
    return statements;
}
}  // namespace

Plugin make_sql_plugin(sql::SqlService& service, sql::HeldLimits limits) {
    Plugin plugin{"sql", {}};
    // Shared by the closures below, so it lives as long as the last of them.
    auto held = std::make_shared<HeldTransactions>(service, limits);
    plugin.operations["load"] = [&service, held](const CommandInput& in) -> Result<JsonText> {
        ArgReader args(in);
        auto db = args.string("db");
        if (!db) return db.error();
        auto options = args.optional_object("options");
        if (!options) return options.error();
        auto loaded = held->outside(db.value(), [&] {
            return pass_through(service.load(db.value(), options.value().value_or(Json::object())));
        });
        // Registered only after success, so a failed first load leaves no entry and begin still
        // answers "not loaded".
        if (loaded) held->add(db.value());
        return loaded;
    };
    auto statement = [&service, held](Answer answer) {
        return [&service, held, answer](const CommandInput& in) -> Result<JsonText> {
            auto args = read_statement(in);
            if (!args) return args.error();
            auto& [db, query, values] = args.value();
            return held->outside(db, [&] {
                return pass_through(answer == Answer::Rows ? service.select(db, query, values)
                                                           : service.execute(db, query, values));
            });
        };
    };
    // The same statements handed straight to the database's own thread: a
    // round trip then costs one thread switch each way instead of two. While a
    // transfer holds the database they decline, and the waiting form above
    // takes its turn after the transfer.
    auto start_statement = [&service, held](Answer answer) {
        return [&service, held, answer](const CommandInput& in, const Done& done) {
            auto args = read_statement(in);
            if (!args) {
                done(args.error());
                // The reply has been given, so this must be true; false would make the dispatcher
                // run the other form and answer twice.
                return true;
            }
            auto& [db, query, values] = args.value();
            sql::HeldTransaction* open = held->find(db);
            // Entering before the statement is handed over counts it as outside work. Each entry
            // needs one matching leave: in `finish` once the reply is there, or below when the
            // statement did not start.
            if (open && !open->try_enter_outside()) return false;
            // Capturing `held` keeps the object behind `open` alive until the reply comes.
            auto finish = [done, open, held](Result<std::string> reply) {
                if (open) open->leave_outside();
                done(pass_through(std::move(reply)));
            };
            // If the service declines, the waiting form reads query and values again from the
            // command, so they can be moved from here.
            const bool started =
                answer == Answer::Rows
                    ? service.select_async(db, std::move(query), std::move(values), finish)
                    : service.execute_async(db, std::move(query), std::move(values), finish);
            if (!started && open) open->leave_outside();
            return started;
        };
    };
    plugin.operations["execute"] = statement(Answer::Changes);
    plugin.operations["select"] = statement(Answer::Rows);
    plugin.starts["execute"] = start_statement(Answer::Changes);
    plugin.starts["select"] = start_statement(Answer::Rows);
    plugin.operations["batch"] = [&service, held](const CommandInput& in) -> Result<JsonText> {
        ArgReader args(in);
        auto db = args.string("db");
        if (!db) return db.error();
        auto transaction = args.optional_string("transaction");
        if (!transaction) return transaction.error();
        auto statements = read_statements(args);
        if (!statements) return statements.error();
        // With an id, the list runs as one part of the held transaction; without one, it is a
        // batch of its own and takes its turn outside.
        if (transaction.value()) {
            sql::HeldTransaction* open = held->find(db.value());
            if (!open) return make_error("database " + db.value() + " not loaded");
            return pass_through(open->run(*transaction.value(), statements.value()));
        }
        return held->outside(db.value(), [&] {
            return pass_through(service.batch(db.value(), statements.value()));
        });
    };
    plugin.operations["begin"] = [held](const CommandInput& in) -> Result<JsonText> {
        auto db = ArgReader(in).string("db");
        if (!db) return db.error();
        sql::HeldTransaction* open = held->find(db.value());
        if (!open) return make_error("database " + db.value() + " not loaded");
        auto id = open->begin();
        if (!id) return id.error();
        return json_text(Json(id.value()));
    };
    // commit and rollback differ only in the final call; both need the id from begin and answer
    // null on success.
    auto end = [held](bool commit) {
        return [held, commit](const CommandInput& in) -> Result<JsonText> {
            ArgReader args(in);
            auto db = args.string("db");
            if (!db) return db.error();
            auto id = args.string("transaction");
            if (!id) return id.error();
            sql::HeldTransaction* open = held->find(db.value());
            if (!open) return make_error(std::string(sql::k_transaction_gone));
            auto ended = commit ? open->commit(id.value()) : open->rollback(id.value());
            if (!ended) return ended.error();
            return json_null();
        };
    };
    plugin.operations["commit"] = end(true);
    plugin.operations["rollback"] = end(false);
    plugin.operations["close"] = [&service, held](const CommandInput& in) -> Result<JsonText> {
        auto db = ArgReader(in).optional_string("db");
        if (!db) return db.error();
        if (!db.value()) return pass_through(service.close(std::nullopt));
        // The held entry stays after a close, so a later load of the same name finds it and add()
        // changes nothing.
        return held->outside(*db.value(), [&] { return pass_through(service.close(db.value())); });
    };
    return plugin;
}

}  // namespace tarvelo::ipc
