#include "sqlEndpoint.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "core/boundedJson.h"
#include "services/sql/heldTransaction.h"

namespace tarvelo::server {

namespace {

constexpr int k_bad_request = 400;

JsonReply fail(int status, std::string_view message) { return {status, error_json(message)}; }

// The rows text comes from the service as JSON already; splicing it in keeps
// the column order and saves parsing it again.
JsonReply rows(std::string_view rows_json) {
    std::string body;
    body.reserve(rows_json.size() + 10);
    body += "{\"rows\":";
    body += rows_json;
    body += '}';
    return {200, std::move(body)};
}

// Both moved out of a request that is read once: a batch's values are most
// of its size, and copying them would double what the request holds.
bool take_sql(Json& holder, std::string& sql) {
    const auto it = holder.find("sql");
    if (it == holder.end() || !it->is_string()) return false;
    sql = std::move(it->get_ref<std::string&>());
    return true;
}

// Absent or null means no values; anything else must be an array.
bool take_params(Json& holder, Json& params) {
    const auto it = holder.find("params");
    if (it == holder.end() || it->is_null()) {
        params = Json::array();
        return true;
    }
    if (!it->is_array()) return false;
    params = std::move(*it);
    return true;
}

JsonReply from_result(const Result<std::string>& result, bool with_rows) {
    if (!result) {
        // A statement SQLite refused is the request's fault; a busy or closed
        // connection (and anything else) is the server's.
        const Error& error = result.error();
        return fail(error.kind == ErrorKind::Database ? k_bad_request : 500, error.message);
    }
    return rows(with_rows ? std::string_view(result.value()) : std::string_view("[]"));
}

bool read_transaction(const Json& holder, std::string& id) {
    const auto it = holder.find("transaction");
    if (it == holder.end() || !it->is_string()) return false;
    id = it->get<std::string>();
    return true;
}

// A part of a held transaction: a vanished or busy transaction is a conflict
// the page can retry as a whole; a refused statement answers as ever.
JsonReply from_held(const Result<std::string>& result) {
    if (!result && result.error().kind == ErrorKind::Conflict)
        return fail(409, result.error().message);
    return from_result(result, false);
}

// Parts of a held transaction run inside it; everything else waits outside.
bool is_held_part(const Json& request) {
    if (!request.is_object()) return false;
    const auto mode = request.find("mode");
    if (mode == request.end() || !mode->is_string()) return false;
    const auto& name = mode->get_ref<const std::string&>();
    return name == "begin" || name == "commit" || name == "rollback" ||
           (name == "batch" && request.contains("transaction"));
}

JsonReply answer(sql::SqlService& sql, const std::string& db, Json& request,
                 HeldTransaction* held) {
    if (!request.is_object()) return fail(k_bad_request, "The request body must be a JSON object");
    const auto mode_it = request.find("mode");
    const std::string mode =
        mode_it != request.end() && mode_it->is_string() ? mode_it->get<std::string>() : "";

    if (mode == "run" || mode == "all") {
        std::string text;
        Json params;
        if (!take_sql(request, text)) return fail(k_bad_request, "\"sql\" must be a string");
        if (!take_params(request, params))
            return fail(k_bad_request, "\"params\" must be an array");
        if (mode == "run") return from_result(sql.execute(db, text, params), false);
        return from_result(sql.select(db, text, params), true);
    }

    if (mode == "batch") {
        const auto list = request.find("statements");
        if (list == request.end() || !list->is_array())
            return fail(k_bad_request, "\"statements\" must be an array");
        std::vector<sql::Statement> statements;
        statements.reserve(list->size());
        for (auto& item : *list) {
            sql::Statement statement;
            if (!item.is_object() || !take_sql(item, statement.query))
                return fail(k_bad_request, "every statement needs \"sql\" as a string");
            if (const auto rows = item.find("rows"); rows != item.end()) {
                if (!rows->is_array() || item.contains("params") ||
                    !std::all_of(rows->begin(), rows->end(),
                                 [](const Json& row) { return row.is_array(); }))
                    return fail(k_bad_request,
                                "\"rows\" must be an array of arrays, in place of \"params\"");
                statement.values = std::move(*rows);
                statement.per_row = true;
            } else if (!take_params(item, statement.values)) {
                return fail(k_bad_request, "\"params\" must be an array");
            }
            statements.push_back(std::move(statement));
        }
        if (held && request.contains("transaction")) {
            std::string id;
            if (!read_transaction(request, id))
                return fail(k_bad_request, "\"transaction\" must be a string");
            return from_held(held->run(id, statements));
        }
        return from_result(sql.batch(db, statements), false);
    }

    if (held && (mode == "begin" || mode == "commit" || mode == "rollback")) {
        if (mode == "begin") {
            auto id = held->begin();
            if (!id) return from_held(id);
            return {200, Json{{"transaction", id.value()}}.dump()};
        }
        std::string id;
        if (!read_transaction(request, id))
            return fail(k_bad_request, "\"transaction\" must be a string");
        return from_held(mode == "commit" ? held->commit(id) : held->rollback(id));
    }

    return fail(k_bad_request, "\"mode\" must be \"run\", \"all\" or \"batch\"");
}

}  // namespace

JsonReply answer_sql(sql::SqlService& sql, const std::string& db, std::string_view request_body,
                     HeldTransaction* held) {
    // Checked before parsing: binding a deeply nested value would recurse
    // once per level.
    if (nests_deeper_than(request_body))
        return fail(k_bad_request, "The request body holds " + too_deep_text());
    Json request = Json::parse(request_body, nullptr, false);
    if (request.is_discarded()) return fail(k_bad_request, "The request body is not valid JSON");
    try {
        if (!held || is_held_part(request)) return answer(sql, db, request, held);
        JsonReply reply{0, {}};
        const auto outcome = held->outside([&] { reply = answer(sql, db, request, held); });
        return outcome.status == 0 ? reply : fail(outcome.status, outcome.message);
    } catch (const std::exception& e) {
        // Not a statement the database refused: the server itself failed.
        return fail(500, e.what());
    }
}

std::string error_json(std::string_view message) {
    return Json{{"error", std::string(message)}}.dump(-1, ' ', false,
                                                      Json::error_handler_t::replace);
}

}  // namespace tarvelo::server
