/*
 * Drives the sql plugin's operations by name with JSON arguments and checks the JSON text or error
 * that comes back. One fixture reaches the waiting form through run and the started form through
 * start, both on a service with a data folder of its own. The second fixture builds on it with a
 * loaded database and one table, and sends a batch in parts under the id that begin returned. Its
 * tests check that a commit keeps all parts, that the other endings keep nothing, and that
 * statements from elsewhere stay out of the open transaction.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "services/sql/sqlCommands.h"
#include "services/sql/sqlService.h"
#include "tempFolders.h"

namespace tarvelo::ipc {
namespace {

using namespace std::chrono_literals;

// The members are public because the lambdas in a table of cases reach them from outside the
// class.
class SqlCommandsTest : public ::testing::Test {
public:  // the held-batch table calls the helpers
    // The held limits are short so that a test can outlast them: the case of the late part sleeps
    // 700 ms, past the 300 ms given here.
    SqlCommandsTest()
        : m_service(*m_temp.folders.data),
          m_plugin(sql::make_sql_plugin(m_service, sql::HeldLimits{300ms, 2s})) {}

    // Calls the operation directly and returns its reply, with an empty body and no headers.
    Result<JsonText> run(std::string_view operation, Json args) {
        std::string body;
        Headers headers;
        return m_plugin.operations.at(std::string(operation))(
            CommandInput{operation, args, body, headers});
    }

    // The started form of an operation, waited for.
    Result<JsonText> start(std::string_view operation, Json args) {
        std::string body;
        Headers headers;
        // Shared with the callback, so a reply that arrives after the ten seconds still finds a
        // living promise. It also keeps the lambda copyable, which a captured promise would not.
        auto reply = std::make_shared<std::promise<Result<JsonText>>>();
        auto future = reply->get_future();
        bool started = m_plugin.starts.at(std::string(operation))(
            CommandInput{operation, args, body, headers},
            [reply](Result<JsonText> r) { reply->set_value(std::move(r)); });
        // A declined start never calls its callback, so waiting would only use up the ten seconds.
        // The fixed text lets a test tell a decline from an error of the operation itself.
        if (!started) return make_error("declined");
        if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
            return make_error("no reply");
        return future.get();
    }

    // The order matters: the service is built on the folder and the plugin on the service, and
    // destruction runs the other way, so the folder is removed last.
    testing::TempFolders m_temp;
    sql::SqlService m_service;
    Plugin m_plugin;
};

TEST_F(SqlCommandsTest, LoadsRunsAndSelectsKeepingColumnOrder) {
    const std::string db = "sqlite:invoice-generator.db";
    auto loaded = run("load", {{"db", db}});
    ASSERT_TRUE(loaded) << loaded.error().message;
    // The reply is the database name as a JSON string, hence the dump, which adds the quotes.
    EXPECT_EQ(loaded.value().text, Json(db).dump());
    EXPECT_TRUE(std::filesystem::exists(*m_temp.folders.data / "invoice-generator.db"));

    ASSERT_TRUE(run(
        "execute",
        {{"db", db}, {"query", "CREATE TABLE t (z TEXT, a INTEGER)"}, {"values", Json::array()}}));
    auto inserted =
        run("execute",
            {{"db", db}, {"query", "INSERT INTO t (z, a) VALUES (?, ?)"}, {"values", {"ü", 1}}});
    ASSERT_TRUE(inserted);
    // The second number is the id of the new row, here the first in the table.
    EXPECT_EQ(inserted.value().text, "[1,1]");
    auto batch =
        run("batch", {{"db", db},
                      {"statements",
                       {{{"query", "INSERT INTO t (z, a) VALUES (?, ?)"}, {"values", {"b", 2}}},
                        {{"query", "INSERT INTO t (z, a) VALUES (?, ?)"}, {"values", {"c", 3}}}}}});
    ASSERT_TRUE(batch) << batch.error().message;
    auto rows =
        run("select",
            {{"db", db}, {"query", "SELECT z, a FROM t ORDER BY a"}, {"values", Json::array()}});
    ASSERT_TRUE(rows);
    // Compared as text, not as parsed JSON, because the order of keys is the point: the query
    // names z before a, and sorted keys would put a first.
    EXPECT_EQ(rows.value().text, R"([{"z":"ü","a":1},{"z":"b","a":2},{"z":"c","a":3}])");
}

TEST_F(SqlCommandsTest, ArgumentErrorsAndServiceErrors) {
    struct Row {
        std::string operation;
        Json args;
        std::string expected;
    };
    // Several rows with bad arguments name a database that was never loaded and still expect the
    // argument error, so arguments are checked before the database is looked up. The rows with
    // complete arguments get their error from the service.
    const Row rows[] = {
        {"load", Json::object(), "command load missing required key db"},
        {"load",
         {{"db", "sqlite:x.db"}, {"options", 1}},
         "invalid args `options` for command `load`: invalid type: integer `1`, expected a map"},
        {"execute",
         {{"db", "sqlite:x.db"}, {"values", Json::array()}},
         "command execute missing required key query"},
        {"select",
         {{"db", "sqlite:x.db"}, {"query", "SELECT 1"}},
         "command select missing required key values"},
        {"select",
         {{"db", "sqlite:x.db"}, {"query", "SELECT 1"}, {"values", "1"}},
         "invalid args `values` for command `select`: invalid type: string \"1\", expected a "
         "sequence"},
        {"batch",
         {{"db", "sqlite:x.db"}, {"statements", {{{"values", Json::array()}}}}},
         "invalid args `statements` for command `batch`: every statement needs a `query` string"},
        {"execute",
         {{"db", "sqlite:invoice-generator.db"}, {"query", "SELECT 1"}, {"values", Json::array()}},
         "database sqlite:invoice-generator.db not loaded"},
        {"load", {{"db", "mysql:x"}}, "invalid connection url: mysql:x"},
        {"begin", {{"db", "sqlite:x.db"}}, "database sqlite:x.db not loaded"},
        {"commit", {{"db", "sqlite:x.db"}}, "command commit missing required key transaction"},
    };
    for (const Row& row : rows) {
        auto result = run(row.operation, row.args);
        ASSERT_FALSE(result) << row.args.dump();
        EXPECT_EQ(result.error().message, row.expected);
        // Not each operation has a started form. Where there is one, a bad argument must arrive
        // through the callback with the same text; a decline would show up here as "declined".
        if (m_plugin.starts.contains(row.operation)) {
            auto started = start(row.operation, row.args);
            ASSERT_FALSE(started) << row.args.dump();
            EXPECT_EQ(started.error().message, row.expected) << "started " << row.operation;
        }
    }
}

// A batch sent in parts over several messages: all of it or nothing, and
// nothing else runs inside it.
class HeldBatchTest : public SqlCommandsTest {
public:  // the table of endings below calls the helpers
    void SetUp() override {
        ASSERT_TRUE(run("load", {{"db", m_db}}));
        // NOT NULL gives the case of the refused statement something to break. The table is
        // created before any transaction begins, so no rollback takes it away.
        ASSERT_TRUE(run("execute", {{"db", m_db},
                                    {"query", "CREATE TABLE t (a INTEGER NOT NULL)"},
                                    {"values", Json::array()}}));
    }

    // Returns the bare id, parsed out of its JSON string. A failed begin is recorded and gives an
    // empty id, because the ASSERT macros cannot be used in a function that returns a value.
    std::string begin() {
        auto id = run("begin", {{"db", m_db}});
        EXPECT_TRUE(id) << id.error().message;
        return id ? Json::parse(id.value().text).get<std::string>() : "";
    }

    // Sends one message with one insert for each value, so part(id, {1, 2}) adds two statements to
    // the open transaction. A nullptr becomes a NULL value.
    Result<JsonText> part(const std::string& id, std::initializer_list<Json> values) {
        Json statements = Json::array();
        for (const Json& value : values)
            statements.push_back({{"query", "INSERT INTO t VALUES (?)"}, {"values", {value}}});
        return run("batch", {{"db", m_db}, {"transaction", id}, {"statements", statements}});
    }

    Result<JsonText> end(const char* how, const std::string& id) {
        return run(how, {{"db", m_db}, {"transaction", id}});
    }

    // Puts the whole column into one text: rows 1, 2 and 3 give "1,2,3" with its quotes, and an
    // empty table gives null, since group_concat over no rows is NULL.
    std::string rows() {
        auto reply = m_service.select(m_db, "SELECT group_concat(a) AS a FROM t");
        return reply ? Json::parse(reply.value())[0]["a"].dump() : reply.error().message;
    }

    std::string m_db = "sqlite:invoice-generator.db";
};

TEST_F(HeldBatchTest, PartsTakeEffectOnlyWhenCommitted) {
    const std::string id = begin();
    ASSERT_TRUE(part(id, {1, 2}));
    ASSERT_TRUE(part(id, {3}));
    auto committed = end("commit", id);
    ASSERT_TRUE(committed) << committed.error().message;
    EXPECT_EQ(committed.value().text, "null");
    EXPECT_EQ(rows(), "\"1,2,3\"");
}

// Each way a held batch can end without its commit leaves the table as it was,
// and the id names nothing any more.
TEST_F(HeldBatchTest, EveryOtherEndingKeepsNothing) {
    struct Case {
        const char* name;
        // Receives the running test and the id of an open batch that already holds 1 and 2, and
        // brings that batch to its end.
        std::function<void(HeldBatchTest&, const std::string&)> end;
        bool id_forgotten;  // false: the connection itself went, the id only fails
    };
    const std::vector<Case> cases = {
        {"rollback",
         [](HeldBatchTest& t, const std::string& id) { EXPECT_TRUE(t.end("rollback", id)); }, true},
        {"refused statement",
         [](HeldBatchTest& t, const std::string& id) {
             // The 9 alone would be accepted, but the null after it breaks the constraint. The
             // refusal ends the whole transaction, so the 9 goes, and so do the 1 and 2 sent in an
             // earlier message.
             auto refused = t.part(id, {9, nullptr});
             ASSERT_FALSE(refused);
             EXPECT_NE(refused.error().message.find("NOT NULL constraint failed"),
                       std::string::npos)
                 << refused.error().message;
         },
         true},
        {"next part too late",
         [](HeldBatchTest&, const std::string&) { std::this_thread::sleep_for(700ms); }, true},
        {"window closed",
         [](HeldBatchTest& t, const std::string&) {
             // What the host does once its window has gone.
             ASSERT_TRUE(t.m_service.close(std::nullopt));
             // Closing took the connection away, and the checks after this case, like any case
             // added behind it, need the database loaded.
             ASSERT_TRUE(t.run("load", {{"db", t.m_db}}));
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one table. Each must leave it empty, or the next one would fail on the
        // leftovers.
        const std::string id = begin();
        ASSERT_TRUE(part(id, {1, 2}));
        c.end(*this, id);
        auto late = end("commit", id);
        ASSERT_FALSE(late);
        if (c.id_forgotten) {
            EXPECT_EQ(late.error().message, sql::k_transaction_gone);
        }
        // A part with a dead id must not run as an ordinary batch either: the null below shows
        // that neither 1 and 2 nor this 5 reached the table.
        EXPECT_FALSE(part(id, {5}));
        EXPECT_EQ(rows(), "null");
    }
}

TEST_F(HeldBatchTest, OnlyTheHolderOfTheIdReachesIt) {
    const std::string id = begin();
    // Tries a short number, no id at all, and the right id with one character added, which a
    // comparison of beginnings alone would let through.
    for (const std::string& other : {std::string("0"), std::string(), id + "0"}) {
        auto refused = part(other, {5});
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message, sql::k_transaction_gone);
        EXPECT_FALSE(end("commit", other));
    }
    // The refused calls have not ended the transaction: its real id still commits, and as no part
    // was accepted the table stays empty.
    ASSERT_TRUE(end("commit", id));
    EXPECT_EQ(rows(), "null");
}

TEST_F(HeldBatchTest, AnOrdinaryCommandWaitsUntilTheTransactionEnds) {
    const std::string id = begin();
    ASSERT_TRUE(part(id, {1}));
    // Run inside the held batch, this insert would be undone by its rollback.
    auto outsider = std::async(std::launch::async, [this] {
        // Runs on a second thread because the call blocks; on the test's own thread the rollback
        // that releases it would never be reached.
        return run(
            "execute",
            {{"db", m_db}, {"query", "INSERT INTO t VALUES (7)"}, {"values", Json::array()}});
    });
    // Long enough to see the insert held back, yet well under the 300 ms after which the held
    // batch would be dropped for want of a next part.
    EXPECT_EQ(outsider.wait_for(100ms), std::future_status::timeout);
    ASSERT_TRUE(part(id, {2}));
    ASSERT_TRUE(end("rollback", id));
    EXPECT_TRUE(outsider.get());
    // Only the outsider's row is left: 1 and 2 were undone, and 7 was inserted after the rollback.
    EXPECT_EQ(rows(), "\"7\"");
}

// The direct path must not slip a statement into the held batch either: it
// declines, and the waiting form runs it after the transfer.
TEST_F(HeldBatchTest, AStartedStatementDeclinesWhileTheTransactionIsOpen) {
    const Json insert = {
        {"db", m_db}, {"query", "INSERT INTO t VALUES (7)"}, {"values", Json::array()}};
    const std::string id = begin();
    ASSERT_TRUE(part(id, {1}));
    // The start comes back declined instead of waiting its turn as the ordinary command above
    // does.
    auto declined = start("execute", insert);
    ASSERT_FALSE(declined);
    EXPECT_EQ(declined.error().message, "declined");
    ASSERT_TRUE(end("rollback", id));
    // The same message is accepted once the transaction has ended, so the decline came from the
    // open transaction and not from the statement.
    auto started = start("execute", insert);
    ASSERT_TRUE(started) << started.error().message;
    EXPECT_EQ(rows(), "\"7\"");
    // Once it has finished, a new transfer can begin.
    const std::string next = begin();
    EXPECT_FALSE(next.empty());
    ASSERT_TRUE(end("rollback", next));
}

TEST_F(SqlCommandsTest, StartedStatementsAnswerAsTheWaitingOnes) {
    const std::string db = "sqlite:invoice-generator.db";
    ASSERT_TRUE(run("load", {{"db", db}}));
    ASSERT_TRUE(start(
        "execute",
        {{"db", db}, {"query", "CREATE TABLE t (z TEXT, a INTEGER)"}, {"values", Json::array()}}));
    auto inserted =
        start("execute",
              {{"db", db}, {"query", "INSERT INTO t (z, a) VALUES (?, ?)"}, {"values", {"ü", 7}}});
    ASSERT_TRUE(inserted) << inserted.error().message;
    EXPECT_EQ(inserted.value().text, "[1,1]");
    Json select = {{"db", db}, {"query", "SELECT a, z FROM t"}, {"values", Json::array()}};
    auto started = start("select", select);
    ASSERT_TRUE(started) << started.error().message;
    EXPECT_EQ(started.value().text, R"([{"a":7,"z":"ü"}])");
    // A select changes nothing, so the same arguments can go through both forms and the texts be
    // compared directly.
    EXPECT_EQ(started.value().text, run("select", select).value().text);
}

}  // namespace
}  // namespace tarvelo::ipc
