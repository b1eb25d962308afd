// The reply status for failures that a running server cannot provoke on demand.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "serverFixture.h"
#include "sqlEndpoint.h"

namespace tarvelo::server {
namespace {

TEST(SqlEndpoint, ServiceFailuresThatAreNotTheStatementsAreServerErrors) {
    testing::TempDir dir;
    sql::SqlService service(dir.path());
    ASSERT_TRUE(service.load("sqlite:open.db").ok());

    const JsonReply refused =
        answer_sql(service, "sqlite:open.db", R"j({"mode":"run","sql":"NOT SQL"})j");
    EXPECT_EQ(refused.status, 400);

    // The database the server holds has gone away under it.
    const JsonReply unavailable =
        answer_sql(service, "sqlite:closed.db", R"j({"mode":"all","sql":"SELECT 1"})j");
    EXPECT_EQ(unavailable.status, 500);
    EXPECT_EQ(nlohmann::json::parse(unavailable.body),
              (nlohmann::json{{"error", "database sqlite:closed.db not loaded"}}));
}

TEST(SqlEndpoint, ErrorTextsStayValidJson) {
    EXPECT_EQ(nlohmann::json::parse(error_json("bad \"quote\" \xff byte"))["error"],
              "bad \"quote\" \xef\xbf\xbd byte");
}

}  // namespace
}  // namespace tarvelo::server
