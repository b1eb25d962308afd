#pragma once

// tarvelo-server's HTTP side: the embedded interface and POST /api/sql.
//
// The server runs any SQL it is sent, so it must answer only the person who
// started it:
// - it listens on loopback unless told otherwise;
// - a random token, printed once at start, is exchanged for a session cookie
//   (HttpOnly, SameSite=Strict) by a GET carrying ?token=...; /api/sql answers
//   only requests with that cookie;
// - a request whose Host is not this server's own address is refused, so a
//   page of another site cannot reach it through a rebinding DNS name;
// - a POST whose Origin is another site is refused before anything runs;
// - the cookie, Host, Origin, type, encoding and length are checked before any
//   of a body is read; compressed bodies are refused, and bodies are capped
//   as they arrive (chunked ones included);
// - JSON nested more than 64 levels deep is refused before it is parsed;
// - connections are kept by connectionGate.h: deadlines for the head, body
//   and reply, limits on headers, and no worker for a slow client's head.
// The assets themselves are public (they are the program), and need no cookie.

#include <atomic>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/assetTable.h"
#include "connectionLimits.h"
#include "core/result.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace tarvelo::sql {
class HeldTransaction;
class SqlService;
}  // namespace tarvelo::sql

namespace tarvelo::server {

class GatedHttpServer;

inline constexpr std::string_view session_cookie_name = "tarvelo_session";
inline constexpr std::size_t max_body_bytes = 64u * 1024 * 1024;

struct ServerConfig {
    std::string host = "127.0.0.1";
    int port = 0;  // 0: any free port
    std::filesystem::path database;
    std::span<const AssetEntry> assets;
    ConnectionLimits connections;
};

class ApiServer {
public:
    // Opens the database (WAL journal) and binds the port. The error text says
    // which of the two failed and why, for one line on stderr.
    static Result<std::unique_ptr<ApiServer>> start(const ServerConfig& config);
    ~ApiServer();

    ApiServer(const ApiServer&) = delete;
    ApiServer& operator=(const ApiServer&) = delete;

    int port() const { return m_port; }
    // "http://<host>:<port>"
    const std::string& origin() const { return m_origin; }
    // origin + "/?token=<token>": the one address that signs a browser in.
    std::string address() const;

    // Serves until stop(); returns at once when stop() came first. False when
    // listening ended for any other reason.
    bool run();
    // Safe from any thread; may be repeated.
    void stop();
    bool is_running() const;

private:
    ApiServer(const ServerConfig& config, std::unique_ptr<sql::SqlService> sql,
              std::string db_name);

    void install_routes();
    bool refuse_foreign(const httplib::Request& req, httplib::Response& res) const;
    bool exchange_token(const httplib::Request& req, httplib::Response& res) const;
    bool has_session(const httplib::Request& req) const;
    void serve_asset(const httplib::Request& req, httplib::Response& res) const;
    bool refuse_before_body(const httplib::Request& req, httplib::Response& res) const;
    void serve_sql(const std::string& body, httplib::Response& res) const;

    int m_port = 0;
    std::string m_origin;
    std::vector<std::string> m_own_hosts;  // accepted Host header values, lower case
    std::vector<std::string> m_own_origins;
    std::span<const AssetEntry> m_assets;
    // Unpacked once at start, by index into m_assets (null when damaged): the
    // interface is under a megabyte, and unpacking its main script costs more
    // than a whole SQL round trip.
    std::vector<std::shared_ptr<const std::string>> m_unpacked;
    std::string m_csp;
    std::string m_token;
    std::string m_session;
    std::string m_db_name;
    std::unique_ptr<sql::SqlService> m_sql;
    // After m_sql, before m_http: it ends (rolling back what is open) after
    // the last request and before the database closes.
    std::unique_ptr<sql::HeldTransaction> m_held;
    std::unique_ptr<GatedHttpServer> m_http;
    std::atomic<bool> m_stop_requested{false};
};

}  // namespace tarvelo::server
