/*
 * Runs query texts on one SQLite handle and writes their replies as JSON text. A text is cut into
 * statements one at a time; each is prepared or taken from a cache, bound to the next values of
 * the list, and stepped to its end while the reply grows. While a statement is being stepped, a
 * deadline kept in the session is read by SQLite's progress callback, which stops the statement
 * once it has passed. Batches wrap the same path in a transaction. Cache and deadline have no
 * lock, so a session must serve one call at a time.
 */
#include "services/sql/sqlSession.h"

#include <sqlite3.h>

#include <optional>
#include <string_view>
#include <utility>

#include "services/sql/jsonText.h"

namespace tarvelo::sql {
namespace {

// Counts whole query texts; when one more is added, the least recently used statement is
// finalized.
constexpr std::size_t statement_cache_size = 100;

// Tells whether nothing but blanks follows a statement, which also holds for an empty rest. A
// trailing comment does not count as blank, so "SELECT 1; -- x" is treated like a text of several
// statements and not cached.
bool only_space(const char* text, const char* end) {
    for (; text < end; ++text) {
        if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r' && *text != '\f' &&
            *text != '\v')
            return false;
    }
    return true;
}

// A statement taken from the cache or freshly prepared goes back clean: reset
// (so it holds no read lock) and without the caller's values.
class ResetOnExit {
public:
    explicit ResetOnExit(sqlite3_stmt* statement) : m_statement(statement) {}
    ~ResetOnExit() {
        // The return code is dropped because sqlite3_reset only repeats the error of the last
        // step, which has been turned into a result by then.
        sqlite3_reset(m_statement);
        // A reset keeps the bindings. Without this line, a later run with a shorter list would see
        // the old values where it should see NULL.
        sqlite3_clear_bindings(m_statement);
    }
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;

private:
    sqlite3_stmt* m_statement;
};

// Rolls the open transaction back unless it was committed; never throws.
class TransactionGuard {
public:
    explicit TransactionGuard(sqlite3* db) : m_db(db) {}
    ~TransactionGuard() {
        // SQLite ends the transaction itself on some errors, such as a full disk. Autocommit is
        // then on again and there is nothing left to roll back.
        if (!m_committed && sqlite3_get_autocommit(m_db) == 0)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;
    void committed() { m_committed = true; }

private:
    sqlite3* m_db;
    bool m_committed = false;
};

int bind_value(sqlite3_stmt* statement, int index, const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return sqlite3_bind_null(statement, index);
        case Json::value_t::string: {
            const auto& text = value.get_ref<const std::string&>();
            return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT,
                                       SQLITE_UTF8);
        }
        // A double holds whole numbers exactly only up to 2^53, so 9007199254740993 is bound as
        // 9007199254740992.
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            // Every number is REAL; column affinity turns whole values into
            // INTEGER where the column asks for it.
            return sqlite3_bind_double(statement, index, value.get<double>());
        default: {
            // Booleans, arrays and objects become compact JSON, so true is bound as the text true.
            // The replace handler puts U+FFFD for invalid UTF-8, where the default would throw.
            // SQLite must copy the result, as this string ends with the block.
            const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
            return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT,
                                       SQLITE_UTF8);
        }
    }
}

// Where each key of a row object takes its value from: keys in first-seen
// order, each fed by the LAST column of that name.
struct RowLayout {
    std::vector<std::string> keys;  // already written as "name":
    std::vector<int> sources;
};

// For the columns id, name, id the keys are "id": and "name": and the sources are 2 and 1: id
// keeps its first place but reads the third column. Keys are escaped once here and not again for
// every row.
RowLayout row_layout(sqlite3_stmt* statement) {
    RowLayout layout;
    std::vector<std::string> names;
    const int count = sqlite3_column_count(statement);
    for (int column = 0; column < count; ++column) {
        const char* raw = sqlite3_column_name(statement, column);
        // SQLite returns a null name when it runs out of memory, and a std::string must not be
        // built from null.
        std::string name = raw != nullptr ? raw : "";
        std::size_t slot = 0;
        while (slot < names.size() && names[slot] != name) ++slot;
        if (slot < names.size()) {
            layout.sources[slot] = column;
            continue;
        }
        std::string key;
        append_json_string(key, name);
        key.push_back(':');
        layout.keys.push_back(std::move(key));
        layout.sources.push_back(column);
        names.push_back(std::move(name));
    }
    return layout;
}

void append_value(std::string& out, sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER:
            append_json_int(out, sqlite3_column_int64(statement, column));
            break;
        case SQLITE_FLOAT:
            append_json_double(out, sqlite3_column_double(statement, column));
            break;
        case SQLITE_TEXT: {
            const auto* text =
                reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            // Asked after sqlite3_column_text, so that it is the length of the UTF-8 form. Passing
            // the length also keeps text with zero bytes inside whole.
            const int size = sqlite3_column_bytes(statement, column);
            append_json_string(out, text != nullptr ? std::string_view(text, size) : "");
            break;
        }
        case SQLITE_BLOB: {
            // An empty blob gives a null pointer with size 0; the loop then never reads it and the
            // value is written as [].
            const auto* bytes =
                static_cast<const unsigned char*>(sqlite3_column_blob(statement, column));
            const int size = sqlite3_column_bytes(statement, column);
            out.push_back('[');
            for (int i = 0; i < size; ++i) {
                if (i > 0) out.push_back(',');
                append_json_uint(out, bytes[i]);
            }
            out.push_back(']');
            break;
        }
        default:
            out.append("null");
    }
}

// Binds the next of `values` to each placeholder, in order, and counts them
// as used; placeholders past the end of the list stay NULL.
Result<std::monostate> bind_values(sqlite3_stmt* statement, const Json& values,
                                   std::size_t& used_values) {
    const int parameters = sqlite3_bind_parameter_count(statement);
    for (int index = 1; index <= parameters; ++index) {
        const std::size_t value_index = used_values + static_cast<std::size_t>(index) - 1;
        // A null list has size 0, so it ends here at once and needs no case of its own.
        if (value_index >= values.size()) break;
        if (bind_value(statement, index, values[value_index]) != SQLITE_OK)
            return database_error(sqlite3_db_handle(statement));
    }
    // Counts the placeholders, not the values found. With [1,2,3] and two statements of two
    // placeholders each, the first takes 1 and 2, the second takes 3 and NULL, and the count ends
    // at 4.
    used_values += static_cast<std::size_t>(parameters);
    return std::monostate{};
}

}  // namespace

Error database_error(int code, std::string_view text) {
    return make_error(
        "error returned from database: (code: " + std::to_string(code) + ") " + std::string(text),
        ErrorKind::Database, code);
}

// Must be called straight after the failing call, since the next call on the handle may replace
// both the code and the message.
Error database_error(sqlite3* db) {
    return database_error(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
}

// The reply as it is written: the array of row objects, or, for a text that
// only changes things, [changes,lastRowId] once every statement ran.
class ReplyText {
public:
    explicit ReplyText(Rows rows) : m_rows(rows) {
        // Written at once, so a select without rows still ends up as [].
        if (m_rows == Rows::Collect) m_out.push_back('[');
    }
    bool collects() const { return m_rows == Rows::Collect; }
    std::size_t size() const { return m_out.size(); }

    void add_row(sqlite3_stmt* statement, const RowLayout& layout) {
        if (!m_first_row) m_out.push_back(',');
        m_first_row = false;
        m_out.push_back('{');
        for (std::size_t slot = 0; slot < layout.keys.size(); ++slot) {
            if (slot > 0) m_out.push_back(',');
            m_out.append(layout.keys[slot]);
            append_value(m_out, statement, layout.sources[slot]);
        }
        m_out.push_back('}');
    }
    // Sums over the statements of one text: updates of 3 and then 2 rows are reported as 5.
    void add_changes(std::uint64_t changes) { m_changes += changes; }

    std::string finish(sqlite3* db) && {
        if (m_rows == Rows::Collect) {
            m_out.push_back(']');
            return std::move(m_out);
        }
        m_out.push_back('[');
        append_json_uint(m_out, m_changes);
        m_out.push_back(',');
        // This belongs to the connection and not to this text: after an update it is still the row
        // id of an earlier insert, or 0 if there was none.
        append_json_int(m_out, sqlite3_last_insert_rowid(db));
        m_out.push_back(']');
        return std::move(m_out);
    }

private:
    Rows m_rows;
    std::string m_out;
    bool m_first_row = true;
    std::uint64_t m_changes = 0;
};

void Session::StatementDeleter::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

// Often enough to stop within milliseconds of the deadline, rarely enough that
// reading the clock costs nothing next to the statement.
constexpr int progress_interval = 1000;

Session::Session(sqlite3* db, Limits limits) : m_db(db), m_limits(limits) {
    // SQLite keeps the bare this pointer, so the session must stay at its address for as long as
    // statements run on the handle.
    sqlite3_progress_handler(m_db, progress_interval, &Session::on_progress, this);
}

int Session::on_progress(void* session) {
    auto* self = static_cast<Session*>(session);
    // No deadline is set outside step(), so BEGIN, COMMIT and ROLLBACK are not timed. A result
    // other than 0 makes SQLite end the statement with SQLITE_INTERRUPT, and m_ran_out records
    // that the deadline was the cause.
    if (!self->m_deadline || std::chrono::steady_clock::now() < *self->m_deadline) return 0;
    self->m_ran_out = true;
    return 1;
}

Session::~Session() = default;

sqlite3_stmt* Session::cached(const std::string& query) {
    auto found = m_cache_index.find(query);
    if (found == m_cache_index.end()) return nullptr;
    // Moves the entry to the front as the most recently used. splice keeps list iterators valid,
    // so the index needs no update.
    m_cache.splice(m_cache.begin(), m_cache, found->second);
    return found->second->second.get();
}

// Call only after a miss: a second entry for the same text would take over the index and leave the
// first in the list, unreachable. The entry just added is at the front and eviction takes the
// back, so the new statement always survives.
void Session::remember(const std::string& query, StatementPtr statement) {
    m_cache.emplace_front(query, std::move(statement));
    m_cache_index[query] = m_cache.begin();
    if (m_cache.size() > statement_cache_size) {
        m_cache_index.erase(m_cache.back().first);
        m_cache.pop_back();
    }
}

Result<bool> Session::exec(const char* sql) {
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        return database_error(m_db);
    return true;
}

Result<std::string> Session::run(const std::string& query, const Json& values, Rows rows) {
    ReplyText reply(rows);
    std::size_t used_values = 0;
    const char* next = query.c_str();
    for (;;) {
        // Each statement is prepared only after the one before it has run, so "CREATE TABLE t(a);
        // INSERT INTO t VALUES(1)" finds its table.
        Prepared prepared = TRY(prepare_next(query, next));
        if (prepared.statement == nullptr) break;
        // Declared after prepared and so destroyed before it: a statement owned by prepared is
        // reset first and finalized second.
        ResetOnExit reset(prepared.statement);
        TRY(bind_values(prepared.statement, values, used_values));
        // A failure ends the text here, but statements that already ran keep their effect unless a
        // surrounding transaction is rolled back.
        TRY(step(prepared.statement, reply));
    }
    return std::move(reply).finish(m_db);
}

// Returns the next statement and moves next past it, or a null statement at the end of the text.
// An empty owned means that the cache holds the statement; otherwise it is finalized together with
// the Prepared.
Result<Session::Prepared> Session::prepare_next(const std::string& query, const char*& next) {
    const char* const begin = query.c_str();
    const char* const end = begin + query.size();
    if (next == begin) {
        if (sqlite3_stmt* hit = cached(query)) {
            next = end;
            return Prepared{hit, nullptr};
        }
    }
    while (next < end) {
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v3(m_db, next, static_cast<int>(end - next), SQLITE_PREPARE_PERSISTENT,
                               &statement, &tail) != SQLITE_OK)
            return database_error(m_db);
        if (statement == nullptr) {  // blanks or a comment
            // Stops if SQLite made no progress, which would otherwise repeat this loop for ever.
            if (tail == nullptr || tail <= next) break;
            next = tail;
            continue;
        }
        // Only single-statement texts are cached: a later statement of a
        // multi-statement text may depend on what an earlier one creates.
        if (next == begin && only_space(tail, end)) {
            remember(query, StatementPtr(statement));
            next = end;
            return Prepared{statement, nullptr};
        }
        next = tail;
        return Prepared{statement, StatementPtr(statement)};
    }
    next = end;
    return Prepared{nullptr, nullptr};
}

Result<std::monostate> Session::step(sqlite3_stmt* statement, ReplyText& reply) {
    // Every statement gets the full time, so a text of two may take twice the limit. The guard
    // below clears the deadline on each way out, errors included.
    m_deadline = std::chrono::steady_clock::now() + m_limits.statement_timeout;
    m_ran_out = false;
    struct ClearDeadline {
        std::optional<std::chrono::steady_clock::time_point>& deadline;
        ~ClearDeadline() { deadline.reset(); }
    } clear{m_deadline};

    // The total also counts changes made by triggers and foreign key actions, so it only serves to
    // show that something changed; the number reported comes from sqlite3_changes64.
    const sqlite3_int64 changes_before = sqlite3_total_changes64(m_db);
    // The layout is read after the first step: a schema change makes SQLite
    // prepare a cached statement again there, and "*" may then stand for
    // other columns than before.
    std::optional<RowLayout> layout;
    for (;;) {
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) {
            // The mask reduces an extended code to its primary one. An interrupt without m_ran_out
            // falls through to SQLite's own message. The limit is rounded up, so 1500 ms reads as
            // 2 s and 200 ms as 1 s, never 0.
            if (m_ran_out && (rc & 0xff) == SQLITE_INTERRUPT)
                return database_error(SQLITE_INTERRUPT,
                                      "interrupted: the statement ran longer than " +
                                          std::to_string(std::chrono::ceil<std::chrono::seconds>(
                                                             m_limits.statement_timeout)
                                                             .count()) +
                                          " s");
            return database_error(m_db);
        }
        // Unwanted rows are still stepped through to the end, since the statement is complete only
        // at SQLITE_DONE.
        if (!reply.collects()) continue;
        if (!layout) layout = row_layout(statement);
        reply.add_row(statement, *layout);
        // Checked after the row was added, so the text can pass the cap by up to one row before
        // the reply is given up. Rows of earlier statements in the same text count too.
        if (reply.size() > m_limits.max_reply_bytes)
            return database_error(SQLITE_TOOBIG,
                                  "the result is larger than " +
                                      std::to_string(m_limits.max_reply_bytes / (1024 * 1024)) +
                                      " MiB");
    }
    // sqlite3_changes keeps the count of the last INSERT/UPDATE/DELETE, so
    // it is only this statement's when this statement changed something.
    if (sqlite3_total_changes64(m_db) != changes_before)
        reply.add_changes(static_cast<std::uint64_t>(sqlite3_changes64(m_db)));
    return std::monostate{};
}

Result<std::monostate> Session::run_rows(const std::string& query, const Json& rows) {
    const char* next = query.c_str();
    // Prepared even when there are no rows, so a syntax error is reported in that case as well.
    Prepared prepared = TRY(prepare_next(query, next));
    if (prepared.statement == nullptr) return std::monostate{};
    if (prepared.owned) {
        // Several statements in one text: each list runs the whole text, as
        // separate statements would; such a text is never cached.
        prepared.owned.reset();
        for (const auto& values : rows) TRY(run(query, values, Rows::Discard));
        return std::monostate{};
    }
    // Only there because step() needs one; the counts it gathers are dropped.
    ReplyText reply(Rows::Discard);
    for (const auto& values : rows) {
        // Inside the loop on purpose: SQLite refuses to bind to a statement that has been stepped
        // and not reset. The count of used values likewise starts at 0 for each row.
        ResetOnExit reset(prepared.statement);
        std::size_t used_values = 0;
        TRY(bind_values(prepared.statement, values, used_values));
        TRY(step(prepared.statement, reply));
    }
    return std::monostate{};
}

Result<std::string> Session::run_batch(const std::vector<Statement>& statements,
                                       Transaction transaction) {
    std::optional<TransactionGuard> own;
    if (transaction == Transaction::Own) {
        // Takes the write lock at the start, so a conflict with another writer shows up before any
        // statement has run.
        TRY(exec("BEGIN IMMEDIATE"));
        // Armed only once BEGIN has succeeded. If BEGIN fails because a transaction is already
        // open, a guard set earlier would roll that one back.
        own.emplace(m_db);
    }
    for (const auto& statement : statements) {
        if (statement.per_row)
            TRY(run_rows(statement.query, statement.values));
        else
            TRY(run(statement.query, statement.values, Rows::Discard));
    }
    if (own) {
        // A failed COMMIT returns before committed() is called, so the guard rolls back whatever
        // is still open.
        TRY(exec("COMMIT"));
        own->committed();
    }
    return std::string("null");
}

}  // namespace tarvelo::sql
