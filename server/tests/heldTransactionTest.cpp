// A write sent in parts inside one held transaction: all of it or none, one
// owner, and no stranger's request inside it.

#include <gtest/gtest.h>

#include <future>
#include <nlohmann/json.hpp>
#include <thread>

#include "serverFixture.h"
#include "services/sql/heldTransaction.h"
#include "sqlEndpoint.h"

namespace tarvelo::server {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

class HeldTransactionTest : public ::testing::Test {
public:  // the table of endings below calls the helpers
    void SetUp() override {
        ASSERT_TRUE(m_sql.load(m_db).ok());
        ASSERT_TRUE(m_sql.execute(m_db, "CREATE TABLE t (a INTEGER NOT NULL)").ok());
    }

    JsonReply send(const json& request) { return answer_sql(m_sql, m_db, request.dump(), &m_held); }

    std::string begin() {
        const JsonReply reply = send({{"mode", "begin"}});
        EXPECT_EQ(reply.status, 200) << reply.body;
        return json::parse(reply.body).value("transaction", "");
    }

    JsonReply part(const std::string& id, std::initializer_list<json> values) {
        json statements = json::array();
        for (const auto& value : values)
            statements.push_back({{"sql", "INSERT INTO t VALUES (?)"}, {"params", {value}}});
        return send({{"mode", "batch"}, {"transaction", id}, {"statements", statements}});
    }

    long long rows() {
        auto reply = m_sql.select(m_db, "SELECT count(*) AS n FROM t");
        return reply ? json::parse(reply.value())[0]["n"].get<long long>() : -1;
    }

    testing::TempDir m_dir;
    sql::SqlService m_sql{m_dir.path()};
    std::string m_db = "sqlite:held.db";
    HeldTransaction m_held{m_sql, m_db, sql::HeldLimits{300ms, 2s}};
};

TEST_F(HeldTransactionTest, PartsTakeEffectOnlyWhenCommitted) {
    const std::string id = begin();
    ASSERT_EQ(part(id, {1, 2}).status, 200);
    ASSERT_EQ(part(id, {3}).status, 200);
    EXPECT_EQ(send({{"mode", "commit"}, {"transaction", id}}).status, 200);
    EXPECT_EQ(rows(), 3);
}

// Each way a held transaction can end without commit leaves the table as it was.
TEST_F(HeldTransactionTest, EveryOtherEndingKeepsNothing) {
    struct Case {
        const char* name;
        std::function<void(HeldTransactionTest&, const std::string&)> end;
    };
    const std::vector<Case> cases = {
        {"rollback",
         [](HeldTransactionTest& t, const std::string& id) {
             EXPECT_EQ(t.send({{"mode", "rollback"}, {"transaction", id}}).status, 200);
         }},
        {"refused statement",
         [](HeldTransactionTest& t, const std::string& id) {
             EXPECT_EQ(t.part(id, {9, nullptr}).status, 400);  // NOT NULL
         }},
        {"next part too late",
         [](HeldTransactionTest&, const std::string&) { std::this_thread::sleep_for(700ms); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = begin();
        ASSERT_EQ(part(id, {1, 2}).status, 200);
        c.end(*this, id);
        // Whatever ended it, the id names nothing any more.
        const JsonReply late = send({{"mode", "commit"}, {"transaction", id}});
        EXPECT_EQ(late.status, 409);
        EXPECT_EQ(json::parse(late.body)["error"], sql::k_transaction_gone);
        EXPECT_EQ(rows(), 0);
    }
}

TEST_F(HeldTransactionTest, OnlyTheHolderOfTheIdReachesIt) {
    const std::string id = begin();
    for (const std::string& other : {std::string("0"), std::string(), id + "0"}) {
        EXPECT_EQ(part(other, {5}).status, 409);
        EXPECT_EQ(send({{"mode", "commit"}, {"transaction", other}}).status, 409);
    }
    // A second transaction waits for the first and cannot open while it lives.
    auto second = std::async(std::launch::async, [this] { return begin(); });
    EXPECT_EQ(second.wait_for(100ms), std::future_status::timeout);
    ASSERT_EQ(send({{"mode", "rollback"}, {"transaction", id}}).status, 200);
    const std::string next = second.get();
    EXPECT_FALSE(next.empty());
    EXPECT_NE(next, id);
    EXPECT_EQ(send({{"mode", "rollback"}, {"transaction", next}}).status, 200);
}

TEST_F(HeldTransactionTest, AnOrdinaryRequestWaitsUntilTheTransactionEnds) {
    const std::string id = begin();
    ASSERT_EQ(part(id, {1}).status, 200);
    // Run inside the transaction, this insert would be undone by the rollback below.
    auto outsider = std::async(std::launch::async, [this] {
        return send({{"mode", "run"}, {"sql", "INSERT INTO t VALUES (7)"}});
    });
    EXPECT_EQ(outsider.wait_for(100ms), std::future_status::timeout);
    ASSERT_EQ(part(id, {2}).status, 200);
    ASSERT_EQ(send({{"mode", "rollback"}, {"transaction", id}}).status, 200);
    EXPECT_EQ(outsider.get().status, 200);
    EXPECT_EQ(rows(), 1);
}

TEST_F(HeldTransactionTest, AnOrdinaryRequestThatWaitsTooLongIsBusy) {
    HeldTransaction held{m_sql, m_db, sql::HeldLimits{5s, 200ms}};
    const JsonReply opened = answer_sql(m_sql, m_db, R"j({"mode":"begin"})j", &held);
    const std::string id = json::parse(opened.body)["transaction"];
    const JsonReply waited = answer_sql(m_sql, m_db, R"j({"mode":"all","sql":"SELECT 1"})j", &held);
    EXPECT_EQ(waited.status, 503);
    EXPECT_EQ(json::parse(waited.body)["error"], sql::k_transaction_busy);
    EXPECT_EQ(answer_sql(m_sql, m_db, json{{"mode", "rollback"}, {"transaction", id}}.dump(), &held)
                  .status,
              200);
}

}  // namespace
}  // namespace tarvelo::server
