// Clients on this machine that mean harm, or are merely broken: slow heads,
// bodies the server must not take in, headers past the limits, JSON nested
// deep enough to exhaust a stack, and SQL reaching past its database.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "assets/assetLookup.h"
#include "serverFixture.h"

namespace tarvelo::server {
namespace {

using namespace std::chrono_literals;
using testing::RunningServer;

// A raw connection, for requests no well-behaved client would send.
class RawClient {
public:
    explicit RawClient(int port) : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot connect");
    }
    ~RawClient() { ::close(m_fd); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    // False once the server has closed or reset the connection.
    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    // What arrives until the server closes, or `patience` passes.
    std::string read_until_closed(std::chrono::milliseconds patience = 5s) {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + patience;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd ready{m_fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
                return got;
            char buffer[4096];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            m_closed = n <= 0;
            if (m_closed) return got;
            got.append(buffer, static_cast<std::size_t>(n));
        }
    }

    // True when nothing has arrived and the connection is still open.
    bool still_waiting() {
        pollfd ready{m_fd, POLLIN, 0};
        return ::poll(&ready, 1, 0) == 0;
    }

    // Whether the last read_until_closed ended because the server closed.
    bool closed() const { return m_closed; }

private:
    int m_fd;
    bool m_closed = false;
};

int status_of(const std::string& reply) {
    return reply.starts_with("HTTP/1.1 ") && reply.size() >= 12 ? std::stoi(reply.substr(9, 3)) : 0;
}

class HostileClientsTest : public ::testing::Test {
protected:
    void start(ConnectionLimits limits = {}) {
        m_server = std::make_unique<RunningServer>(embedded_assets(), limits);
        auto client = m_server->client();
        auto exchanged = client->Get("/?token=" + m_server->token());
        ASSERT_TRUE(exchanged);
        const std::string set_cookie = exchanged->get_header_value("Set-Cookie");
        m_cookie = set_cookie.substr(0, set_cookie.find(';'));
    }
    void SetUp() override { start(); }

    std::string host() const { return "127.0.0.1:" + std::to_string(m_server->port()); }

    httplib::Result sql(const std::string& body) {
        auto client = m_server->client();
        client->set_connection_timeout(5s);
        client->set_read_timeout(5s);
        return client->Post("/api/sql", {{"Cookie", m_cookie}}, body, "application/json");
    }

    std::unique_ptr<RunningServer> m_server;
    std::string m_cookie;
};

TEST_F(HostileClientsTest, SlowHeadsDoNotStarveAnOrdinaryRequest) {
    // 64 clients keep sending their headers a byte at a time, for as long as
    // the ordinary requests take.
    std::vector<std::unique_ptr<RawClient>> slow;
    for (int i = 0; i < 64; ++i) {
        slow.push_back(std::make_unique<RawClient>(m_server->port()));
        ASSERT_TRUE(slow.back()->send("GET / HTTP/1.1\r\nHost: " + host() + "\r\nX-Slow: "));
    }
    std::atomic<bool> done{false};
    std::thread trickle([&] {
        while (!done) {
            for (auto& client : slow) client->send("a");
            std::this_thread::sleep_for(100ms);
        }
    });

    auto asset = m_server->client();
    asset->set_read_timeout(5s);
    auto page = asset->Get("/", {{"Cookie", m_cookie}});
    auto rows = sql(R"j({"mode":"all","sql":"SELECT 1 AS one"})j");
    done = true;
    trickle.join();

    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->body, R"j({"rows":[{"one":1}]})j");
    // Answered while every slow client was still being waited for.
    for (auto& client : slow) EXPECT_TRUE(client->still_waiting());
}

TEST_F(HostileClientsTest, AHeadThatDoesNotArriveInTimeIsRefusedAndClosed) {
    ConnectionLimits limits;
    limits.head_timeout = 300ms;
    start(limits);
    RawClient silent(m_server->port());
    RawClient partial(m_server->port());
    ASSERT_TRUE(partial.send("POST /api/sql HTTP/1.1\r\nHost: " + host() + "\r\n"));
    const std::string reply = partial.read_until_closed();
    EXPECT_EQ(status_of(reply), 408) << reply;
    EXPECT_NE(reply.find("The request did not arrive in time"), std::string::npos);
    // An idle connection is closed without a reply, which a client could take
    // for the answer to the request it is only now sending.
    EXPECT_EQ(silent.read_until_closed(), "");
    EXPECT_TRUE(silent.closed());
    EXPECT_TRUE(partial.closed());
}

TEST_F(HostileClientsTest, HeadsPastTheLimitsAreRefused) {
    auto head_with = [&](std::size_t headers, std::size_t value_size) {
        // Pages need the session's cookie, which counts as one of the lines.
        std::string head = "GET / HTTP/1.1\r\nHost: " + host() + "\r\nCookie: " + m_cookie + "\r\n";
        for (std::size_t i = 2; i < headers; ++i)
            head += "X-" + std::to_string(i) + ": " + std::string(value_size, 'v') + "\r\n";
        return head + "\r\n";
    };
    struct Row {
        const char* name;
        std::string head;
        int status;
    };
    const Row rows[] = {
        {"100 header lines", head_with(100, 8), 200},
        {"101 header lines", head_with(101, 8), 431},
        {"5,000 header lines", head_with(5000, 8), 431},
        {"a head over 32 KiB in few lines", head_with(7, 7000), 431},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RawClient client(m_server->port());
        client.send(row.head);
        const std::string reply = client.read_until_closed(row.status == 200 ? 1s : 5s);
        EXPECT_EQ(status_of(reply), row.status) << reply.substr(0, 200);
    }
}

TEST_F(HostileClientsTest, NothingOfABodyIsReadBeforeItIsAllowed) {
    const std::string cookie = "Cookie: " + m_cookie + "\r\n";
    const std::string json = "Content-Type: application/json\r\n";
    struct Row {
        const char* name;
        std::string head;
        int status;
    };
    // Each head announces a body that is never sent: the answer must not wait for it.
    const Row rows[] = {
        {"no cookie", "POST /api/sql HTTP/1.1\r\n" + json + "Content-Length: 1000\r\n", 401},
        {"no cookie, chunked",
         "POST /api/sql HTTP/1.1\r\n" + json + "Transfer-Encoding: chunked\r\n", 401},
        {"foreign origin",
         "POST /api/sql HTTP/1.1\r\n" + cookie + json +
             "Origin: http://evil.example\r\nContent-Length: 10\r\n",
         403},
        {"gzip body",
         "POST /api/sql HTTP/1.1\r\n" + cookie + json +
             "Content-Encoding: gzip\r\nContent-Length: 1000\r\n",
         415},
        {"brotli, chunked",
         "POST /api/sql HTTP/1.1\r\n" + cookie + json +
             "Content-Encoding: br\r\nTransfer-Encoding: chunked\r\n",
         415},
        {"declared past the cap",
         "POST /api/sql HTTP/1.1\r\n" + cookie + json + "Content-Length: 107374182400\r\n", 413},
        {"length not a number",
         "POST /api/sql HTTP/1.1\r\n" + cookie + json + "Content-Length: 12abc\r\n", 400},
        {"other transfer coding",
         "POST /api/sql HTTP/1.1\r\n" + cookie + json + "Transfer-Encoding: gzip, chunked\r\n",
         501},
        {"no length at all", "POST /api/sql HTTP/1.1\r\n" + cookie + json, 411},
        {"a body for an asset", "GET / HTTP/1.1\r\nContent-Length: 1000\r\n", 400},
        {"a body for another address",
         "POST /other HTTP/1.1\r\n" + cookie + json + "Content-Length: 1000\r\n", 400},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RawClient client(m_server->port());
        ASSERT_TRUE(client.send(row.head + "Host: " + host() + "\r\n\r\n"));
        const std::string reply = client.read_until_closed();
        EXPECT_EQ(status_of(reply), row.status) << reply.substr(0, 300);
        EXPECT_NE(reply.find("Connection: close"), std::string::npos);
        EXPECT_TRUE(client.closed());
    }
    EXPECT_TRUE(sql(R"j({"mode":"all","sql":"SELECT 1"})j"));
}

TEST_F(HostileClientsTest, ChunkedBodiesAreCappedAsTheyArrive) {
    RawClient client(m_server->port());
    ASSERT_TRUE(
        client.send("POST /api/sql HTTP/1.1\r\nHost: " + host() + "\r\nCookie: " + m_cookie +
                    "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"));
    // A valid request padded with spaces, which JSON allows: only the size is wrong.
    const std::string start = R"j({"mode":"run","sql":"CREATE TABLE grown (a)"})j";
    char size[16];
    std::snprintf(size, sizeof size, "%zx\r\n", start.size());
    client.send(size + start + "\r\n");
    const std::string chunk = "100000\r\n" + std::string(0x100000, ' ') + "\r\n";
    for (std::size_t sent = 0; sent <= max_body_bytes && client.send(chunk); sent += 0x100000) {
    }
    client.send("0\r\n\r\n");
    const std::string reply = client.read_until_closed();
    EXPECT_EQ(status_of(reply), 413) << reply.substr(0, 300);
    auto tables =
        sql(R"j({"mode":"all","sql":"SELECT name FROM sqlite_master WHERE name = 'grown'"})j");
    ASSERT_TRUE(tables);
    EXPECT_EQ(tables->body, R"j({"rows":[]})j");
}

TEST_F(HostileClientsTest, DeeplyNestedValuesAreRefusedBeforeParsing) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string refused = "The request body holds values nested more than 64 levels deep";
    for (const std::string& body :
         {R"j({"mode":"run","sql":"SELECT ?","params":)j" + deep + "}",
          R"j({"mode":"batch","statements":[{"sql":"SELECT ?","params":)j" + deep + "}]}",
          R"j({"mode":"all","sql":"SELECT ?","params":[)j" + std::string(64, '[') +
              std::string(64, ']') + "]}"}) {
        auto res = sql(body);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400);
        EXPECT_EQ(nlohmann::json::parse(res->body), (nlohmann::json{{"error", refused}}));
    }
    // 64 levels in all are read as usual.
    auto res = sql(R"j({"mode":"all","sql":"SELECT ? AS v","params":[)j" + std::string(62, '[') +
                   std::string(62, ']') + "]}");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << res->body;
}

TEST_F(HostileClientsTest, StatementsReachingPastTheDatabaseAreRefused) {
    const std::string outside = (std::filesystem::temp_directory_path() /
                                 ("tarvelo-outside-" + std::to_string(::getpid()) + ".db"))
                                    .string();
    const std::string not_authorized = "error returned from database: (code: 23) not authorized";
    struct Row {
        nlohmann::json request;
        std::string error;
    };
    const Row rows[] = {
        {{{"mode", "run"}, {"sql", "ATTACH ? AS p"}, {"params", {outside}}}, not_authorized},
        {{{"mode", "run"}, {"sql", "ATTACH printf('%s', ?) AS p"}, {"params", {outside}}},
         not_authorized},
        {{{"mode", "batch"},
          {"statements", {{{"sql", "ATTACH ? || '' AS p"}, {"params", {outside}}}}}},
         not_authorized},
        {{{"mode", "run"}, {"sql", "VACUUM INTO ?"}, {"params", {outside}}},
         "error returned from database: (code: 23) authorization denied"},
        {{{"mode", "all"}, {"sql", "SELECT hex(fts3_tokenizer('simple')) AS p"}},
         "error returned from database: (code: 1) not authorized to use function: fts3_tokenizer"},
        {{{"mode", "run"}, {"sql", "SELECT load_extension(?)"}, {"params", {outside}}},
         "error returned from database: (code: 1) not authorized to use function: load_extension"},
        {{{"mode", "run"}, {"sql", "PRAGMA writable_schema = 1"}}, not_authorized},
        {{{"mode", "run"}, {"sql", "PRAGMA temp_store_directory = '/tmp'"}}, not_authorized},
        {{{"mode", "run"}, {"sql", "PRAGMA journal_mode = DELETE"}}, not_authorized},
        {{{"mode", "run"}, {"sql", "CREATE VIRTUAL TABLE v USING fts3(tokenize=simple)"}},
         not_authorized},
        {{{"mode", "all"}, {"sql", "SELECT zeroblob(1000000000) AS b"}},
         "error returned from database: (code: 18) string or blob too big"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.request.dump());
        auto res = sql(row.request.dump());
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400);
        EXPECT_EQ(nlohmann::json::parse(res->body), (nlohmann::json{{"error", row.error}}));
    }
    EXPECT_FALSE(std::filesystem::exists(outside));
    // What the interface sends at start still works.
    auto wal = sql(R"j({"mode":"all","sql":"PRAGMA journal_mode = WAL"})j");
    ASSERT_TRUE(wal);
    EXPECT_EQ(wal->body, R"j({"rows":[{"journal_mode":"wal"}]})j");
}

}  // namespace
}  // namespace tarvelo::server
