#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "ipc/sqlCommands.h"
#include "services/sql/sqlService.h"
#include "tempFolders.h"

namespace tarvelo::ipc {
namespace {

class SqlCommandsTest : public ::testing::Test {
protected:
    SqlCommandsTest() : m_service(*m_temp.folders.data), m_plugin(make_sql_plugin(m_service)) {}

    Result<JsonText> run(std::string_view operation, Json args) {
        std::string body;
        Headers headers;
        return m_plugin.operations.at(std::string(operation))(CommandInput{operation, args, body, headers});
    }

    // The started form of an operation, waited for.
    Result<JsonText> start(std::string_view operation, Json args) {
        std::string body;
        Headers headers;
        auto reply = std::make_shared<std::promise<Result<JsonText>>>();
        auto future = reply->get_future();
        bool started = m_plugin.starts.at(std::string(operation))(
            CommandInput{operation, args, body, headers}, [reply](Result<JsonText> r) { reply->set_value(std::move(r)); });
        if (!started) return make_error("declined");
        if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return make_error("no reply");
        return future.get();
    }

    testing::TempFolders m_temp;
    sql::SqlService m_service;
    Plugin m_plugin;
};

TEST_F(SqlCommandsTest, LoadsRunsAndSelectsKeepingColumnOrder) {
    const std::string db = "sqlite:invoice-generator.db";
    auto loaded = run("load", {{"db", db}});
    ASSERT_TRUE(loaded) << loaded.error().message;
    EXPECT_EQ(loaded.value().text, Json(db).dump());
    EXPECT_TRUE(std::filesystem::exists(*m_temp.folders.data / "invoice-generator.db"));

    ASSERT_TRUE(run("execute", {{"db", db}, {"query", "CREATE TABLE t (z TEXT, a INTEGER)"}, {"values", Json::array()}}));
    auto inserted = run("execute", {{"db", db}, {"query", "INSERT INTO t (z, a) VALUES (?, ?)"}, {"values", {"ü", 1}}});
    ASSERT_TRUE(inserted);
    EXPECT_EQ(inserted.value().text, "[1,1]");
    auto batch = run("batch", {{"db", db},
                               {"statements",
                                {{{"query", "INSERT INTO t (z, a) VALUES (?, ?)"}, {"values", {"b", 2}}},
                                 {{"query", "INSERT INTO t (z, a) VALUES (?, ?)"}, {"values", {"c", 3}}}}}});
    ASSERT_TRUE(batch) << batch.error().message;
    auto rows = run("select", {{"db", db}, {"query", "SELECT z, a FROM t ORDER BY a"}, {"values", Json::array()}});
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows.value().text, R"([{"z":"ü","a":1},{"z":"b","a":2},{"z":"c","a":3}])");
}

TEST_F(SqlCommandsTest, ArgumentErrorsAndServiceErrors) {
    struct Row {
        std::string operation;
        Json args;
        std::string expected;
    };
    const Row rows[] = {
        {"load", Json::object(), "command load missing required key db"},
        {"load", {{"db", "sqlite:x.db"}, {"options", 1}},
         "invalid args `options` for command `load`: invalid type: integer `1`, expected a map"},
        {"execute", {{"db", "sqlite:x.db"}, {"values", Json::array()}}, "command execute missing required key query"},
        {"select", {{"db", "sqlite:x.db"}, {"query", "SELECT 1"}}, "command select missing required key values"},
        {"select", {{"db", "sqlite:x.db"}, {"query", "SELECT 1"}, {"values", "1"}},
         "invalid args `values` for command `select`: invalid type: string \"1\", expected a sequence"},
        {"batch", {{"db", "sqlite:x.db"}, {"statements", {{{"values", Json::array()}}}}},
         "invalid args `statements` for command `batch`: every statement needs a `query` string"},
        {"execute", {{"db", "sqlite:invoice-generator.db"}, {"query", "SELECT 1"}, {"values", Json::array()}},
         "database sqlite:invoice-generator.db not loaded"},
        {"load", {{"db", "mysql:x"}}, "invalid connection url: mysql:x"},
    };
    for (const Row& row : rows) {
        auto result = run(row.operation, row.args);
        ASSERT_FALSE(result) << row.args.dump();
        EXPECT_EQ(result.error().message, row.expected);
        if (m_plugin.starts.contains(row.operation)) {
            auto started = start(row.operation, row.args);
            ASSERT_FALSE(started) << row.args.dump();
            EXPECT_EQ(started.error().message, row.expected) << "started " << row.operation;
        }
    }
}

TEST_F(SqlCommandsTest, StartedStatementsAnswerAsTheWaitingOnes) {
    const std::string db = "sqlite:invoice-generator.db";
    ASSERT_TRUE(run("load", {{"db", db}}));
    ASSERT_TRUE(start("execute", {{"db", db}, {"query", "CREATE TABLE t (z TEXT, a INTEGER)"}, {"values", Json::array()}}));
    auto inserted = start("execute", {{"db", db}, {"query", "INSERT INTO t (z, a) VALUES (?, ?)"}, {"values", {"ü", 7}}});
    ASSERT_TRUE(inserted) << inserted.error().message;
    EXPECT_EQ(inserted.value().text, "[1,1]");
    Json select = {{"db", db}, {"query", "SELECT a, z FROM t"}, {"values", Json::array()}};
    auto started = start("select", select);
    ASSERT_TRUE(started) << started.error().message;
    EXPECT_EQ(started.value().text, R"([{"a":7,"z":"ü"}])");
    EXPECT_EQ(started.value().text, run("select", select).value().text);
}

}  // namespace
}  // namespace tarvelo::ipc
