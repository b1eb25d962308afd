/*
 * Decodes the page's database commands and passes them to SqlService, using one HeldTransaction
 * per loaded database to keep ordinary commands out of an open transfer. A successful load creates
 * that object, and begin, commit, rollback and batch parts depend on finding it. Execute and
 * select exist in two forms: one starts the work without waiting and may decline, the other waits
 * for its turn. The closures in the plugin share ownership of the registry, but only refer to the
 * service.
 */
#include "services/sql/sqlCommands.h"

#include <memory>
#include <mutex>

#include "ipc/args.h"
#include "services/sql/sqlService.h"

namespace tarvelo::sql {

using ipc::ArgReader;
using ipc::CommandInput;
using ipc::JsonText;

namespace {
// One held transaction per database the page has loaded, made at its first
// load so that every later command on it is counted by outside().
class HeldTransactions {
public:
    HeldTransactions(SqlService& service, HeldLimits limits)
        : m_service(service), m_limits(limits) {}

    // The pointer stays usable after the lock is released, because entries are neither removed nor
    // replaced while this object lives. Erasing one, say on close, would break callers still
    // holding its pointer.
    HeldTransaction* find(const std::string& db) {
        std::lock_guard lock(m_mutex);
        auto it = m_held.find(db);
        return it == m_held.end() ? nullptr : it->second.get();
    }

    void add(const std::string& db) {
        std::lock_guard lock(m_mutex);
        // Loading a database again keeps its existing entry; a new one would destroy an object
        // that other threads may be using. Test and insertion share one lock, so two loads at once
        // still create one entry.
        if (!m_held.contains(db))
            m_held[db] = std::make_unique<HeldTransaction>(m_service, db, m_limits);
    }

    // Runs a command that is not part of a held transaction once none is open.
    Result<JsonText> outside(const std::string& db, const std::function<Result<JsonText>()>& work) {
        // Without an entry no load has succeeded here, so there is no transfer to wait for and the
        // service gives its own answer.
        HeldTransaction* held = find(db);
        if (!held) return work();
        // Starts out as the busy error, which is what the caller gets if the wait ends without
        // `work` having run.
        Result<JsonText> reply = transaction_busy();
        (void)held->outside([&] { reply = work(); });
        return reply;
    }

private:
    SqlService& m_service;
    HeldLimits m_limits;
    std::mutex m_mutex;
    std::map<std::string, std::unique_ptr<HeldTransaction>> m_held;
};

enum class Answer { Changes, Rows };

// Wraps the service's text without parsing it; an error goes on as it is.
Result<JsonText> pass_through(Result<std::string> reply) { return JsonText{TRY(std::move(reply))}; }

struct StatementArgs {
    std::string db;
    std::string query;
    Json values;
};

Result<StatementArgs> read_statement(const CommandInput& in) {
    ArgReader args(in);
    std::string db = TRY(args.string("db"));
    std::string query = TRY(args.string("query"));
    return StatementArgs{std::move(db), std::move(query), TRY(args.array("values"))};
}

// Checks the whole list before anything is returned, so a malformed third statement means that the
// first two do not run either.
Result<std::vector<Statement>> read_statements(const ArgReader& args) {
    const Json list = TRY(args.array("statements"));
    std::vector<Statement> statements;
    statements.reserve(list.size());
    for (const Json& item : list) {
        if (!item.is_object()) return args.invalid("statements", ipc::type_mismatch(item, "a map"));
        auto query = item.find("query");
        if (query == item.end() || !query->is_string())
            return args.invalid("statements", "every statement needs a `query` string");
        Statement statement{query->get<std::string>(), Json::array()};
        // Missing or null `values` leave the empty array in place; anything else that is not an
        // array is refused.
        if (auto values = item.find("values"); values != item.end() && !values->is_null()) {
            if (!values->is_array())
                return args.invalid("statements",
                                    "`values`: " + ipc::type_mismatch(*values, "a sequence"));
            statement.values = *values;
        }
        statements.push_back(std::move(statement));
    }
    return statements;
}
using Shared = std::shared_ptr<HeldTransactions>;

Result<JsonText> load_database(SqlService& service, HeldTransactions& held,
                               const CommandInput& in) {
    ArgReader args(in);
    const std::string db = TRY(args.string("db"));
    const Json options = TRY(args.optional_object("options")).value_or(Json::object());
    auto loaded = held.outside(db, [&] { return pass_through(service.load(db, options)); });
    // Only a successful load registers the database. After a failed first load, begin still
    // answers that it is not loaded.
    if (loaded) held.add(db);
    return loaded;
}

// execute and select, run by a worker once no transfer holds the database.
ipc::Operation statement(SqlService& service, Shared held, Answer answer) {
    return [&service, held, answer](const CommandInput& in) -> Result<JsonText> {
        auto [db, query, values] = TRY(read_statement(in));
        return held->outside(db, [&] {
            return pass_through(answer == Answer::Rows ? service.select(db, query, values)
                                                       : service.execute(db, query, values));
        });
    };
}

// The same statements handed straight to the database's own thread: a round
// trip then costs one thread switch each way instead of two. While a transfer
// holds the database they decline, and the waiting form above takes its turn
// after the transfer.
ipc::StartOperation start_statement(SqlService& service, Shared held, Answer answer) {
    // Returns true once the command is answered or under way, and false when it declines.
    // Declining leaves `done` uncalled here, so that the waiting form can answer instead.
    return [&service, held, answer](const CommandInput& in, const ipc::Done& done) {
        auto args = read_statement(in);
        if (!args) {
            done(args.error());
            // Bad arguments count as answered: the waiting form would only read the same input and
            // fail again.
            return true;
        }
        auto& [db, query, values] = args.value();
        HeldTransaction* open = held->find(db);
        // Each successful entry needs exactly one leave_outside(), or the database would go on
        // looking busy to a transfer. Either `finish` makes that call or, if the work never
        // started, the line after the submission does.
        if (open && !open->try_enter_outside()) return false;
        // Capturing `held` keeps the registry, and with it the object behind `open`, alive until
        // the reply arrives. Leaving comes before `done`, so a command the page sends on seeing
        // the reply finds this one already over.
        auto finish = [done, open, held](Result<std::string> reply) {
            if (open) open->leave_outside();
            done(pass_through(std::move(reply)));
        };
        // The query and values can be moved even if the service declines, because the waiting form
        // decodes them afresh from the input.
        const bool started =
            answer == Answer::Rows
                ? service.select_async(db, std::move(query), std::move(values), finish)
                : service.execute_async(db, std::move(query), std::move(values), finish);
        if (!started && open) open->leave_outside();
        return started;
    };
}

Result<JsonText> run_batch(SqlService& service, HeldTransactions& held, const CommandInput& in) {
    ArgReader args(in);
    const std::string db = TRY(args.string("db"));
    const auto transaction = TRY(args.optional_string("transaction"));
    const auto statements = TRY(read_statements(args));
    if (transaction) {
        HeldTransaction* open = held.find(db);
        if (!open) return not_loaded(db);
        // A part of a transfer must not go through outside(), which would wait for the very
        // transaction the part belongs to.
        return pass_through(open->run(*transaction, statements));
    }
    return held.outside(db, [&] { return pass_through(service.batch(db, statements)); });
}

Result<JsonText> begin_transfer(HeldTransactions& held, const CommandInput& in) {
    const std::string db = TRY(ArgReader(in).string("db"));
    HeldTransaction* open = held.find(db);
    if (!open) return not_loaded(db);
    return ipc::json_text(Json(TRY(open->begin())));
}

enum class Ending { Commit, Rollback };

Result<JsonText> end_transfer(HeldTransactions& held, Ending ending, const CommandInput& in) {
    ArgReader args(in);
    const std::string db = TRY(args.string("db"));
    const std::string id = TRY(args.string("transaction"));
    HeldTransaction* open = held.find(db);
    // With no entry for the database, the id cannot name an open transaction, so the answer is the
    // same as for one that has ended.
    if (!open) return transaction_gone();
    TRY(ending == Ending::Commit ? open->commit(id) : open->rollback(id));
    return ipc::json_null();
}

Result<JsonText> close_database(SqlService& service, HeldTransactions& held,
                                const CommandInput& in) {
    const auto db = TRY(ArgReader(in).optional_string("db"));
    // Without a name the call goes straight to the service and waits for no transfer; with a name
    // it takes its turn like other commands. Neither removes the HeldTransaction, which a later
    // load uses again.
    if (!db) return pass_through(service.close(std::nullopt));
    return held.outside(*db, [&] { return pass_through(service.close(db)); });
}

}  // namespace

// `service` is captured by reference and must outlive the plugin and any work started through it.
ipc::Plugin make_sql_plugin(SqlService& service, HeldLimits limits) {
    ipc::Plugin plugin{"sql", {}};
    auto held = std::make_shared<HeldTransactions>(service, limits);
    // Adapts a function taking service, registry and input to the single-argument form the plugin
    // stores.
    auto with_held = [&service, held](auto operation) -> ipc::Operation {
        return [&service, held, operation](const CommandInput& in) {
            return operation(service, *held, in);
        };
    };
    plugin.operations["load"] = with_held(load_database);
    plugin.operations["execute"] = statement(service, held, Answer::Changes);
    plugin.operations["select"] = statement(service, held, Answer::Rows);
    // These share their names with the waiting operations above. Both must be registered, since a
    // start that declines relies on its counterpart.
    plugin.starts["execute"] = start_statement(service, held, Answer::Changes);
    plugin.starts["select"] = start_statement(service, held, Answer::Rows);
    plugin.operations["batch"] = with_held(run_batch);
    plugin.operations["begin"] = [held](const CommandInput& in) {
        return begin_transfer(*held, in);
    };
    plugin.operations["commit"] = [held](const CommandInput& in) {
        return end_transfer(*held, Ending::Commit, in);
    };
    plugin.operations["rollback"] = [held](const CommandInput& in) {
        return end_transfer(*held, Ending::Rollback, in);
    };
    plugin.operations["close"] = with_held(close_database);
    return plugin;
}

}  // namespace tarvelo::sql
