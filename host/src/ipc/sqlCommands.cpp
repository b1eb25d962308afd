#include "ipc/sqlCommands.h"

#include "ipc/args.h"
#include "services/sql/sqlService.h"

namespace tarvelo::ipc {

namespace {
enum class Answer { Changes, Rows };

Result<JsonText> pass_through(Result<std::string> reply) {
    if (!reply) return reply.error();
    return JsonText{std::move(reply.value())};
}

struct StatementArgs {
    std::string db;
    std::string query;
    Json values;
};

Result<StatementArgs> read_statement(const CommandInput& in) {
    ArgReader args(in);
    auto db = args.string("db");
    if (!db) return db.error();
    auto query = args.string("query");
    if (!query) return query.error();
    auto values = args.array("values");
    if (!values) return values.error();
    return StatementArgs{std::move(db.value()), std::move(query.value()), std::move(values.value())};
}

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
            if (!values->is_array()) return args.invalid("statements", "`values`: " + type_mismatch(*values, "a sequence"));
            statement.values = *values;
        }
        statements.push_back(std::move(statement));
    }
    return statements;
}
}  // namespace

Plugin make_sql_plugin(sql::SqlService& service) {
    Plugin plugin{"sql", {}};
    plugin.operations["load"] = [&service](const CommandInput& in) -> Result<JsonText> {
        ArgReader args(in);
        auto db = args.string("db");
        if (!db) return db.error();
        auto options = args.optional_object("options");
        if (!options) return options.error();
        return pass_through(service.load(db.value(), options.value().value_or(Json::object())));
    };
    auto statement = [&service](Answer answer) {
        return [&service, answer](const CommandInput& in) -> Result<JsonText> {
            auto args = read_statement(in);
            if (!args) return args.error();
            auto& [db, query, values] = args.value();
            return pass_through(answer == Answer::Rows ? service.select(db, query, values)
                                                       : service.execute(db, query, values));
        };
    };
    // The same statements handed straight to the database's own thread: a
    // round trip then costs one thread switch each way instead of two.
    auto start_statement = [&service](Answer answer) {
        return [&service, answer](const CommandInput& in, const Done& done) {
            auto args = read_statement(in);
            if (!args) {
                done(args.error());
                return true;
            }
            auto& [db, query, values] = args.value();
            auto finish = [done](Result<std::string> reply) { done(pass_through(std::move(reply))); };
            return answer == Answer::Rows ? service.select_async(db, std::move(query), std::move(values), finish)
                                          : service.execute_async(db, std::move(query), std::move(values), finish);
        };
    };
    plugin.operations["execute"] = statement(Answer::Changes);
    plugin.operations["select"] = statement(Answer::Rows);
    plugin.starts["execute"] = start_statement(Answer::Changes);
    plugin.starts["select"] = start_statement(Answer::Rows);
    plugin.operations["batch"] = [&service](const CommandInput& in) -> Result<JsonText> {
        ArgReader args(in);
        auto db = args.string("db");
        if (!db) return db.error();
        auto statements = read_statements(args);
        if (!statements) return statements.error();
        return pass_through(service.batch(db.value(), statements.value()));
    };
    plugin.operations["close"] = [&service](const CommandInput& in) -> Result<JsonText> {
        auto db = ArgReader(in).optional_string("db");
        if (!db) return db.error();
        return pass_through(service.close(db.value()));
    };
    return plugin;
}

}  // namespace tarvelo::ipc
