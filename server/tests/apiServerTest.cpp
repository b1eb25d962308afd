/*
 * Checks the server from outside, over HTTP, with the program's own embedded assets. Each test
 * starts its own server and trades the token for the session cookie in SetUp; statements then go
 * through sql(), which adds that cookie, or sql_ok(), which also expects success. A test that
 * needs table t creates it first. Where statements must be refused, the test counts the rows of t
 * afterwards, so a request that was refused but still ran shows up as a wrong count.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "assets/assetLookup.h"
#include "assets/contentSecurityPolicy.h"
#include "keyPage.h"
#include "serverFixture.h"

namespace tarvelo::server {
namespace {

using testing::RunningServer;

class ApiServerTest : public ::testing::Test {
protected:
    // A fatal assertion here keeps the test body from running, so the tests can rely on m_client
    // and m_cookie being set.
    void SetUp() override {
        m_server = std::make_unique<RunningServer>(embedded_assets());
        m_client = m_server->client();
        auto exchanged = m_client->Get("/?token=" + m_server->token());
        ASSERT_TRUE(exchanged);
        const std::string set_cookie = exchanged->get_header_value("Set-Cookie");
        // Drops the attributes, since a Cookie header carries only the pair: "tarvelo_session=ab;
        // HttpOnly" becomes "tarvelo_session=ab". Without a Set-Cookie header the text is empty
        // and the next assertion fails.
        m_cookie = set_cookie.substr(0, set_cookie.find(';'));
        ASSERT_TRUE(m_cookie.starts_with("tarvelo_session=")) << set_cookie;
    }

    std::string own_host() const { return "127.0.0.1:" + std::to_string(m_server->port()); }

    // A signed-in POST of `body` to /api/sql, with extra or replaced headers.
    httplib::Result sql(const std::string& body, httplib::Headers headers = {}) {
        // Headers is a multimap, so adding without this check would send a second Cookie beside
        // the caller's. An empty value counts as given, which is how a test sends no session.
        if (!headers.count("Cookie")) headers.emplace("Cookie", m_cookie);
        return m_client->Post("/api/sql", headers, body, "application/json");
    }

    // Returns the parsed reply, or null if none came. It uses EXPECT because a failing ASSERT
    // returns without a value and so compiles only in void functions.
    nlohmann::json sql_ok(const nlohmann::json& request) {
        auto res = sql(request.dump());
        EXPECT_TRUE(res);
        if (!res) return nullptr;
        EXPECT_EQ(res->status, 200) << res->body;
        EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
        return nlohmann::json::parse(res->body);
    }

    // Table t must exist: an error reply has no "rows", and get() then throws on a null.
    long long count_rows() {
        auto rows = sql_ok({{"mode", "all"}, {"sql", "SELECT count(*) AS n FROM t"}});
        return rows["rows"][0]["n"].get<long long>();
    }

    // Declared before the client so that it is destroyed after it.
    std::unique_ptr<RunningServer> m_server;
    std::unique_ptr<httplib::Client> m_client;
    std::string m_cookie;
};

TEST_F(ApiServerTest, RunsTheThreeModes) {
    EXPECT_EQ(sql_ok({{"mode", "run"}, {"sql", "CREATE TABLE t (a INTEGER, b TEXT)"}}),
              nlohmann::json::parse(R"j({"rows":[]})j"));
    EXPECT_EQ(
        sql_ok({{"mode", "run"}, {"sql", "INSERT INTO t VALUES (?, ?)"}, {"params", {1, "one"}}}),
        nlohmann::json::parse(R"j({"rows":[]})j"));
    // Values bind by position, so the second statement, which names b before a, stores a = 3 and b
    // = "three".
    EXPECT_EQ(
        sql_ok({{"mode", "batch"},
                {"statements",
                 {{{"sql", "INSERT INTO t VALUES (?, ?)"}, {"params", {2, "two"}}},
                  {{"sql", "INSERT INTO t (b, a) VALUES (?, ?)"}, {"params", {"three", 3}}}}}}),
        nlohmann::json::parse(R"j({"rows":[]})j"));
    // One text with a list of value lists runs once per list.
    EXPECT_EQ(
        sql_ok(nlohmann::json::parse(
            R"j({"mode":"batch","statements":[{"sql":"INSERT INTO t VALUES (?, ?)","rows":[[4,"four"],[5,"five"]]}]})j")),
        nlohmann::json::parse(R"j({"rows":[]})j"));

    // Rows keep the select's column order, so compare the text itself.
    auto res =
        sql(R"j({"mode":"all","sql":"SELECT b, a FROM t WHERE a >= ? ORDER BY a","params":[2]})j");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // Row 1 falls below the bound value 2. Rows 2 and 3 come from the batch, 4 and 5 from the list
    // of value lists.
    EXPECT_EQ(
        res->body,
        R"j({"rows":[{"b":"two","a":2},{"b":"three","a":3},{"b":"four","a":4},{"b":"five","a":5}]})j");

    // Absent and null params both mean no values.
    EXPECT_EQ(sql_ok({{"mode", "all"}, {"sql", "SELECT 1 AS x"}})["rows"],
              nlohmann::json::parse(R"j([{"x":1}])j"));
    EXPECT_EQ(sql_ok({{"mode", "all"}, {"sql", "SELECT 1 AS x"}, {"params", nullptr}})["rows"],
              nlohmann::json::parse(R"j([{"x":1}])j"));
    EXPECT_EQ(sql_ok({{"mode", "all"}, {"sql", "SELECT a FROM t WHERE a > 9"}})["rows"],
              nlohmann::json::array());
}

TEST_F(ApiServerTest, FailuresAnswerWithTheErrorText) {
    // The value 1 stays in t throughout, so inserting it again is the refusal the constraint cases
    // below count on.
    sql_ok({{"mode", "run"}, {"sql", "CREATE TABLE t (a INTEGER UNIQUE)"}});
    sql_ok({{"mode", "run"}, {"sql", "INSERT INTO t VALUES (1)"}});
    struct Row {
        const char* body;
        int status;
        const char* error;
    };
    // A request without a mode reads as an empty mode and gets the same text as an unknown one.
    // Two batches insert 5 or 6 before they reach the duplicate 1, so those rows must be undone
    // for the final count to stay at 1.
    const Row rows[] = {
        {R"j({"mode":"all","sql":"SELEC 1"})j", 400,
         "error returned from database: (code: 1) near \"SELEC\": syntax error"},
        {R"j({"mode":"run","sql":"INSERT INTO t VALUES (1)"})j", 400,
         "error returned from database: (code: 2067) UNIQUE constraint failed: t.a"},
        // All or nothing: the first insert of a failing batch is not kept.
        {R"j({"mode":"batch","statements":[{"sql":"INSERT INTO t VALUES (5)"},{"sql":"INSERT INTO t VALUES (1)"}]})j",
         400, "error returned from database: (code: 2067) UNIQUE constraint failed: t.a"},
        {R"j({"mode":"run","sql":"SELECT 1")j", 400, "The request body is not valid JSON"},
        {R"j(["run"])j", 400, "The request body must be a JSON object"},
        {R"j({"mode":"drop","sql":"SELECT 1"})j", 400,
         "\"mode\" must be \"run\", \"all\" or \"batch\""},
        {R"j({"sql":"SELECT 1"})j", 400, "\"mode\" must be \"run\", \"all\" or \"batch\""},
        {R"j({"mode":"all"})j", 400, "\"sql\" must be a string"},
        {R"j({"mode":"all","sql":"SELECT ?","params":{"a":1}})j", 400,
         "\"params\" must be an array"},
        {R"j({"mode":"batch","statements":{}})j", 400, "\"statements\" must be an array"},
        {R"j({"mode":"batch","statements":[{"params":[]}]})j", 400,
         "every statement needs \"sql\" as a string"},
        // A list of value lists holds lists, and stands in place of "params".
        {R"j({"mode":"batch","statements":[{"sql":"INSERT INTO t VALUES (?)","rows":[[6],7]}]})j",
         400, "\"rows\" must be an array of arrays, in place of \"params\""},
        {R"j({"mode":"batch","statements":[{"sql":"INSERT INTO t VALUES (?)","rows":[[6]],"params":[7]}]})j",
         400, "\"rows\" must be an array of arrays, in place of \"params\""},
        {R"j({"mode":"batch","statements":[{"sql":"INSERT INTO t VALUES (?)","rows":[[6],[1]]}]})j",
         400, "error returned from database: (code: 2067) UNIQUE constraint failed: t.a"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.body);
        auto res = sql(row.body);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, row.status);
        EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
        EXPECT_EQ(nlohmann::json::parse(res->body), (nlohmann::json{{"error", row.error}}));
    }
    EXPECT_EQ(count_rows(), 1);
}

TEST_F(ApiServerTest, RefusedRequestsRunNothing) {
    // No UNIQUE here, so the same insert sent many times would add a row each time.
    sql_ok({{"mode", "run"}, {"sql", "CREATE TABLE t (a)"}});
    const std::string insert = R"j({"mode":"run","sql":"INSERT INTO t VALUES (1)"})j";
    const std::string port = std::to_string(m_server->port());
    struct Row {
        const char* name;
        httplib::Headers headers;
        int status;
    };
    // The cookie cases replace the session and get 401. The others leave Cookie out, so sql() adds
    // the valid one and the Host or Origin alone earns the 403. The token's value is refused as a
    // cookie because the session has a value of its own.
    const Row rows[] = {
        {"no cookie", {{"Cookie", ""}}, 401},
        {"wrong cookie", {{"Cookie", "tarvelo_session=" + std::string(64, '0')}}, 401},
        {"cookie of the token's value", {{"Cookie", "tarvelo_session=" + m_server->token()}}, 401},
        {"other cookie name",
         {{"Cookie", "session=" + m_cookie.substr(m_cookie.find('=') + 1)}},
         401},
        {"rebinding host", {{"Host", "attacker.example:" + port}}, 403},
        {"own address, other port", {{"Host", "127.0.0.1:1"}}, 403},
        {"no port in host", {{"Host", "127.0.0.1"}}, 403},
        {"foreign origin", {{"Origin", "http://attacker.example"}}, 403},
        {"other port's origin", {{"Origin", "http://127.0.0.1:1"}}, 403},
        {"opaque origin", {{"Origin", "null"}}, 403},
        {"https origin", {{"Origin", "https://127.0.0.1:" + port}}, 403},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto res = sql(insert, row.headers);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, row.status);
        EXPECT_TRUE(nlohmann::json::parse(res->body).contains("error")) << res->body;
    }
    // A form post (text/plain) from a page that sends no Origin.
    auto form = m_client->Post("/api/sql", {{"Cookie", m_cookie}}, insert, "text/plain");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->status, 415);
    EXPECT_EQ(count_rows(), 0);

    // The same request from the page itself goes through, on every own address.
    for (const std::string& host :
         {"127.0.0.1:" + port, "localhost:" + port, "LOCALHOST:" + port}) {
        SCOPED_TRACE(host);
        // Host and Origin name the same address each time, and the upper-case name shows that case
        // does not matter in the host.
        auto res = sql(insert, {{"Host", host}, {"Origin", "http://" + host}});
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << res->body;
    }
    EXPECT_EQ(count_rows(), 3);
}

TEST_F(ApiServerTest, ExchangesTheTokenForTheSessionCookie) {
    const std::string token = m_server->token();
    // The made-up values of 64 characters elsewhere in these tests match this shape, so it is
    // their value that is refused, not their form.
    EXPECT_TRUE(std::regex_match(token, std::regex("[0-9a-f]{64}")));
    EXPECT_NE(m_cookie.substr(m_cookie.find('=') + 1), token);

    // The token parameter is taken out and the others keep their order: "a=1&token=...&b=two"
    // leaves "a=1&b=two". A second token goes as well. A Location starting with "//" would name
    // another host to the browser, so that path falls back to "/".
    const std::pair<std::string, std::string> rows[] = {
        {"/?token=" + token, "/"},
        {"/invoices/12/edit?token=" + token, "/invoices/12/edit"},
        {"/clients?a=1&token=" + token + "&b=two", "/clients?a=1&b=two"},
        {"/x?token=" + token + "&token=second", "/x"},
        // Never a redirect to another site.
        {"//attacker.example/x?token=" + token, "/"},
    };
    for (const auto& [target, location] : rows) {
        SCOPED_TRACE(target);
        auto res = m_client->Get(target);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 302);
        EXPECT_EQ(res->get_header_value("Location"), location);
        // Each exchange here hands out the value SetUp got: the token is not used up, and the run
        // has one session value.
        EXPECT_EQ(res->get_header_value("Set-Cookie"),
                  m_cookie + "; HttpOnly; SameSite=Strict; Path=/");
    }

    for (const std::string& target : {"/?token=" + std::string(64, 'a'), std::string("/?token="),
                                      "/?token=" + token.substr(1)}) {
        SCOPED_TRACE(target);
        auto res = m_client->Get(target);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 403);
        EXPECT_FALSE(res->has_header("Set-Cookie"));
    }

    // The exchange is refused too when the Host is foreign.
    auto rebound = m_client->Get("/?token=" + token, {{"Host", "attacker.example"}});
    ASSERT_TRUE(rebound);
    EXPECT_EQ(rebound->status, 403);
    // The token is right, so a cookie here would mean that the exchange ran in spite of the Host.
    EXPECT_FALSE(rebound->has_header("Set-Cookie"));
}

TEST_F(ApiServerTest, ServesTheInterfaceWithThePolicyOnPages) {
    const std::string policy = content_security_policy({}, "'self'");
    const std::string start_page = lookup_asset(embedded_assets(), "/index.html")->bytes;
    // The last two paths name no asset: they get the start page with status 200, even where the
    // name looks like a script.
    for (const char* path : {"/", "/index.html", "/invoices/12/edit", "/assets/no-such-file.js"}) {
        SCOPED_TRACE(path);
        auto res = m_client->Get(path, {{"Cookie", m_cookie}});
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Type"), "text/html");
        EXPECT_EQ(res->get_header_value("Content-Security-Policy"), policy);
        EXPECT_EQ(res->body, start_page);
    }

    // The scripts and styles are the program itself and need no cookie.
    for (const auto& entry : embedded_assets()) {
        if (entry.path == "/index.html") continue;
        SCOPED_TRACE(std::string(entry.path));
        auto res = m_client->Get(std::string(entry.path), {{"Accept-Encoding", "br, gzip"}});
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Type"), entry.content_type);
        EXPECT_FALSE(res->has_header("Content-Security-Policy"));
        // The request offers br and gzip, yet the body must arrive plain.
        EXPECT_FALSE(res->has_header("Content-Encoding"));
        EXPECT_EQ(res->body, lookup_asset(embedded_assets(), entry.path)->bytes);
    }
}

TEST_F(ApiServerTest, PagesWithoutThisRunsKeyExplainHowToGetANewAddress) {
    struct Row {
        std::string target;
        httplib::Headers headers;
        const char* heading;
    };
    // Without a token, a wrong cookie counts the same as none. A wrong token is judged before the
    // cookie, so it gets the out-of-date page even from a signed-in browser.
    const Row rows[] = {
        {"/", {}, "This link is missing its key"},
        {"/invoices/12/edit", {}, "This link is missing its key"},
        {"/",
         {{"Cookie", "tarvelo_session=" + std::string(64, '0')}},
         "This link is missing its key"},
        {"/", {{"Cookie", "tarvelo_session=" + m_server->token()}}, "This link is missing its key"},
        {"/?token=" + std::string(64, 'a'), {}, "This link's key is out of date"},
        {"/?token=" + std::string(64, 'a'),
         {{"Cookie", m_cookie}},
         "This link's key is out of date"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.target);
        auto res = m_client->Get(row.target, row.headers);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 403);
        EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8");
        // A stored copy could otherwise appear again at the same address after the browser has
        // signed in.
        EXPECT_EQ(res->get_header_value("Cache-Control"), "no-store");
        EXPECT_EQ(res->get_header_value("Content-Security-Policy"), key_page_policy);
        EXPECT_FALSE(res->has_header("Set-Cookie"));
        EXPECT_NE(res->body.find(std::string("<h1>") + row.heading + "</h1>"), std::string::npos)
            << res->body;
        EXPECT_NE(res->body.find("open the new address it prints"), std::string::npos);
        EXPECT_EQ(res->body.find("<script"), std::string::npos);
    }
}

TEST_F(ApiServerTest, CapsRequestBodies) {
    sql_ok({{"mode", "run"}, {"sql", "CREATE TABLE t (a)"}});
    // A valid request padded past the cap with spaces, which JSON allows.
    std::string body = R"j({"mode":"run","sql":"INSERT INTO t VALUES (1)"})j";
    // One byte over the cap, the smallest size that must be refused. The statement itself stays
    // valid, so only the size can be the reason.
    body.resize(max_body_bytes + 1, ' ');
    auto res = sql(body);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 413);
    EXPECT_TRUE(nlohmann::json::parse(res->body).contains("error")) << res->body;
    EXPECT_EQ(count_rows(), 0);
}

TEST_F(ApiServerTest, KeepsServingAfterARefusedRequestOnTheSameConnection) {
    sql_ok({{"mode", "run"}, {"sql", "CREATE TABLE t (a)"}});
    // The refused body is never read; it must not be taken for a request.
    const std::string smuggled =
        "GET /?token=" + m_server->token() + " HTTP/1.1\r\nHost: " + own_host() + "\r\n\r\n";
    // The body is a complete request with the right token and Host. sql() adds the valid cookie,
    // so the Origin alone causes the refusal.
    auto refused = sql(smuggled, {{"Origin", "http://attacker.example"}});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403);
    // Goes through the same client. Had the unread body been taken for a request, its redirect
    // could arrive here in place of the select's answer, and sql_ok() would see the wrong status.
    EXPECT_EQ(count_rows(), 0);
}

}  // namespace
}  // namespace tarvelo::server
