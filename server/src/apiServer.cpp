#include "apiServer.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <iostream>

#include "assets/assetLookup.h"
#include "assets/contentSecurityPolicy.h"
#include "connectionGate.h"
#include "keyPage.h"
#include "secrets.h"
#include "services/sql/heldTransaction.h"
#include "services/sql/sqlService.h"
#include "sqlEndpoint.h"

namespace tarvelo::server {

namespace {

using httplib::Request;
using httplib::Response;

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// An IPv6 literal needs brackets in an address.
std::string url_host(const std::string& host) {
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

bool is_local_or_any(const std::string& host) {
    return host == "127.0.0.1" || host == "localhost" || host == "::1" || host == "0.0.0.0" ||
           host == "::";
}

bool is_reading(const Request& req) { return req.method == "GET" || req.method == "HEAD"; }

// Bodies go out through a content provider with a known length: httplib then
// sends them as they are, instead of compressing every reply anew for clients
// that accept Brotli or gzip (which costs far more than the statement did).
void set_body(Response& res, std::shared_ptr<const std::string> shared,
              const std::string& content_type) {
    if (shared->empty()) {
        res.set_content(std::string(), content_type);
        return;
    }
    const std::size_t size = shared->size();
    res.set_content_provider(
        size, content_type,
        [shared](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            return sink.write(shared->data() + offset, length);
        });
}

void set_body(Response& res, std::string body, const std::string& content_type) {
    set_body(res, std::make_shared<const std::string>(std::move(body)), content_type);
}

void reply_json(Response& res, int status, std::string body) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    set_body(res, std::move(body), "application/json");
}

void refuse(Response& res, int status, std::string_view message) {
    reply_json(res, status, error_json(message));
    // The refused request's body was never read; do not parse it as the next request.
    res.set_header("Connection", "close");
    GatedHttpServer::close_after_reply();
}

constexpr std::string_view k_not_signed_in =
    "Not signed in to tarvelo-server: open the address it printed at start (it carries the "
    "access token)";

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The target without its "token" parameters, for the redirect after the
// exchange. Only a path on this server is kept: "//other.example/" would be a
// redirect to another site.
std::string target_without_token(const std::string& target) {
    const auto question = target.find('?');
    std::string path = target.substr(0, question);
    if (!path.starts_with('/') || path.starts_with("//") || path.starts_with("/\\")) path = "/";
    if (question == std::string::npos) return path;

    std::string kept;
    std::string_view query(target);
    query.remove_prefix(question + 1);
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const std::string_view key = pair.substr(0, pair.find('='));
        if (!pair.empty() && key != "token") {
            kept += kept.empty() ? "?" : "&";
            kept += pair;
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return path + kept;
}

// Pages are the one thing a browser without this run's key asks for by
// itself; the scripts and styles they load stay public.
void serve_key_page(Response& res, KeyProblem problem) {
    res.status = 403;
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Content-Security-Policy", std::string(key_page_policy));
    set_body(res, key_page(problem), "text/html; charset=utf-8");
}

std::string error_text(int status) {
    switch (status) {
        case 404:
            return "Not found";
        case 405:
            return "Method not allowed";
        case 413:
            return "The request body is larger than 64 MiB";
        case 414:
            return "The request address is too long";
        default:
            return "HTTP error " + std::to_string(status);
    }
}

}  // namespace

Result<std::unique_ptr<ApiServer>> ApiServer::start(const ServerConfig& config) {
    std::error_code ec;
    const std::filesystem::path file = std::filesystem::absolute(config.database, ec);
    if (ec || !file.has_filename())
        return make_error("cannot open database " + config.database.string() + ": not a file path");

    auto sql = std::make_unique<sql::SqlService>(file.parent_path());
    const std::string name = "sqlite:" + file.filename().string();
    if (auto loaded = sql->load(name); !loaded)
        return make_error("cannot open database " + file.string() + ": " + loaded.error().message);
    // WAL lets the page read while a write is in progress; NORMAL syncing is
    // safe with WAL and matches what the desktop variant sets on its database.
    // Both also prove the file is a usable database before the address is printed.
    for (const char* pragma : {"PRAGMA journal_mode = WAL", "PRAGMA synchronous = NORMAL"}) {
        if (auto done = sql->execute(name, pragma); !done)
            return make_error("cannot open database " + file.string() + ": " +
                              done.error().message);
    }

    std::unique_ptr<ApiServer> server(new ApiServer(config, std::move(sql), name));
    const int port =
        config.port == 0
            ? server->m_http->bind_to_any_port(config.host)
            : (server->m_http->bind_to_port(config.host, config.port) ? config.port : -1);
    if (port <= 0)
        return make_error("cannot listen on " + url_host(config.host) + ":" +
                          std::to_string(config.port) +
                          " (the port is in use, or the address is not one of this machine's)");

    server->m_port = port;
    const std::string suffix = ":" + std::to_string(port);
    server->m_origin = "http://" + url_host(config.host) + suffix;
    server->m_own_hosts = {lower(url_host(config.host) + suffix)};
    if (is_local_or_any(config.host)) {
        for (const char* local : {"127.0.0.1", "localhost", "[::1]"})
            server->m_own_hosts.push_back(local + suffix);
    }
    if (port == 80) {
        // Browsers leave the default port out of Host.
        const auto with_port = server->m_own_hosts;
        for (const auto& host : with_port)
            server->m_own_hosts.push_back(host.substr(0, host.size() - 3));
    }
    for (const auto& host : server->m_own_hosts) server->m_own_origins.push_back("http://" + host);
    return server;
}

ApiServer::ApiServer(const ServerConfig& config, std::unique_ptr<sql::SqlService> sql,
                     std::string db_name)
    : m_assets(config.assets),
      // The page talks only to its own origin; no start-up scripts are injected here.
      m_csp(content_security_policy({}, "'self'")),
      m_token(random_hex(32)),
      m_session(random_hex(32)),
      m_db_name(std::move(db_name)),
      m_sql(std::move(sql)),
      m_held(std::make_unique<sql::HeldTransaction>(*m_sql, m_db_name)),
      m_http(std::make_unique<GatedHttpServer>(config.connections)) {
    m_unpacked.reserve(m_assets.size());
    for (const auto& entry : m_assets) {
        auto bytes = decompress_asset(entry);
        m_unpacked.push_back(bytes ? std::make_shared<const std::string>(std::move(*bytes))
                                   : nullptr);
    }
    m_http->set_payload_max_length(max_body_bytes);
    // Headers and body leave in separate writes; without this, Nagle's
    // algorithm meets the client's delayed ACK and a small reply waits ~40 ms.
    m_http->set_tcp_nodelay(true);
    // httplib's default also sets SO_REUSEPORT, which lets a second server bind
    // a port that is already listening and take half its connections. Keep only
    // SO_REUSEADDR, so a restart can reuse a port still in TIME_WAIT.
    m_http->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    install_routes();
}

ApiServer::~ApiServer() { stop(); }

std::string ApiServer::address() const { return m_origin + "/?token=" + m_token; }

bool ApiServer::run() {
    if (m_stop_requested) return true;
    const bool clean = m_http->listen_after_bind();
    return clean || m_stop_requested;
}

void ApiServer::stop() {
    m_stop_requested = true;
    m_http->stop();
}

bool ApiServer::is_running() const { return m_http->is_running(); }

void ApiServer::install_routes() {
    m_http->set_pre_routing_handler([this](const Request& req, Response& res) {
        // Runs once the head has arrived and before any of the body is read.
        if (refuse_foreign(req, res) || exchange_token(req, res) || refuse_before_body(req, res))
            return httplib::Server::HandlerResponse::Handled;
        return httplib::Server::HandlerResponse::Unhandled;
    });
    m_http->Post("/api/sql",
                 [this](const Request&, Response& res, const httplib::ContentReader& read) {
                     // Counted as it arrives: a chunked body has no length to check first.
                     std::string body;
                     bool too_large = false;
                     const bool whole = read([&](const char* data, std::size_t length) {
                         too_large = body.size() + length > max_body_bytes;
                         if (!too_large) body.append(data, length);
                         return !too_large;
                     });
                     if (too_large) return refuse(res, 413, error_text(413));
                     if (!whole) return refuse(res, 400, "The request body did not arrive whole");
                     serve_sql(body, res);
                 });
    m_http->Get(".*", [this](const Request& req, Response& res) { serve_asset(req, res); });

    m_http->set_error_handler(
        httplib::Server::HandlerWithResponse([](const Request&, Response& res) {
            // Our own refusals carry their text already.
            if (!res.body.empty() || res.content_provider_)
                return httplib::Server::HandlerResponse::Unhandled;
            reply_json(res, res.status, error_json(error_text(res.status)));
            return httplib::Server::HandlerResponse::Handled;
        }));
    m_http->set_exception_handler([](const Request&, Response& res, std::exception_ptr error) {
        std::string text = "internal error";
        try {
            if (error) std::rethrow_exception(error);
        } catch (const std::exception& e) {
            text = e.what();
        } catch (...) {
        }
        std::cerr << "tarvelo-server: " << text << std::endl;
        reply_json(res, 500, error_json(text));
    });
}

bool ApiServer::refuse_foreign(const Request& req, Response& res) const {
    const std::string host = lower(req.get_header_value("Host"));
    if (std::find(m_own_hosts.begin(), m_own_hosts.end(), host) == m_own_hosts.end()) {
        refuse(res, 403, "Refused: this server answers only requests addressed to " + m_origin);
        return true;
    }
    if (!is_reading(req) && req.has_header("Origin")) {
        const std::string origin = lower(req.get_header_value("Origin"));
        if (std::find(m_own_origins.begin(), m_own_origins.end(), origin) == m_own_origins.end()) {
            refuse(res, 403, "Refused: pages of another site may not use this server");
            return true;
        }
    }
    return false;
}

bool ApiServer::exchange_token(const Request& req, Response& res) const {
    if (!is_reading(req) || !req.has_param("token")) return false;
    if (!constant_time_equal(req.get_param_value("token"), m_token)) {
        serve_key_page(res, KeyProblem::Stale);
        return true;
    }
    res.status = 302;
    res.set_header("Location", target_without_token(req.target));
    res.set_header("Set-Cookie", std::string(session_cookie_name) + "=" + m_session +
                                     "; HttpOnly; SameSite=Strict; Path=/");
    res.set_header("Cache-Control", "no-store");
    res.set_header("Referrer-Policy", "no-referrer");
    return true;
}

bool ApiServer::has_session(const Request& req) const {
    const std::size_t count = req.get_header_value_count("Cookie");
    for (std::size_t i = 0; i < count; ++i) {
        const std::string header = req.get_header_value("Cookie", i);
        std::string_view cookies = header;
        while (!cookies.empty()) {
            const auto semicolon = cookies.find(';');
            const std::string_view pair = trim(cookies.substr(0, semicolon));
            const auto equals = pair.find('=');
            if (equals != std::string_view::npos &&
                trim(pair.substr(0, equals)) == session_cookie_name &&
                constant_time_equal(trim(pair.substr(equals + 1)), m_session))
                return true;
            if (semicolon == std::string_view::npos) break;
            cookies.remove_prefix(semicolon + 1);
        }
    }
    return false;
}

void ApiServer::serve_asset(const Request& req, Response& res) const {
    const AssetEntry* entry = find_asset(m_assets, req.path);
    const auto& bytes =
        entry ? m_unpacked[static_cast<std::size_t>(entry - m_assets.data())] : nullptr;
    if (!bytes) {
        res.status = 404;
        set_body(res, "Not found\n", "text/plain; charset=utf-8");
        return;
    }
    if (is_html_path(entry->path) && !has_session(req)) {
        serve_key_page(res, KeyProblem::Missing);
        return;
    }
    res.status = 200;
    res.set_header("X-Content-Type-Options", "nosniff");
    if (is_html_path(entry->path)) {
        res.set_header("Content-Security-Policy", m_csp);
        res.set_header("Cache-Control", "no-cache");
    } else if (entry->path.starts_with("/assets/")) {
        // Built file names carry a content hash: a changed file has a new name.
        res.set_header("Cache-Control", "public, max-age=31536000, immutable");
    }
    set_body(res, bytes, std::string(entry->content_type));
}

// Everything that decides whether a body may be read at all, so a client
// without the cookie (or a page of another site) cannot make the server take
// in, unpack or wait for one.
bool ApiServer::refuse_before_body(const Request& req, Response& res) const {
    const bool has_length = req.has_header("Content-Length");
    const std::string length_text = req.get_header_value("Content-Length");
    std::uint64_t length = 0;
    const auto parsed =
        std::from_chars(length_text.data(), length_text.data() + length_text.size(), length);
    if (has_length &&
        (parsed.ec != std::errc() || parsed.ptr != length_text.data() + length_text.size())) {
        refuse(res, 400, "The request's Content-Length is not a number");
        return true;
    }
    const bool chunked = req.has_header("Transfer-Encoding");
    if (req.method != "POST" || req.path != "/api/sql") {
        if (!chunked && length == 0) return false;
        refuse(res, 400, "This address takes no request body");
        return true;
    }
    if (!has_session(req)) {
        refuse(res, 401, k_not_signed_in);
        return true;
    }
    // Browsers send a form's text/plain POST to any site without asking first;
    // requiring JSON makes another page's request a preflighted one.
    if (!lower(req.get_header_value("Content-Type")).starts_with("application/json")) {
        refuse(res, 415, "The request body must be sent as application/json");
        return true;
    }
    // A small compressed body can unpack to gigabytes; the page never compresses.
    if (req.has_header("Content-Encoding") &&
        lower(req.get_header_value("Content-Encoding")) != "identity") {
        refuse(res, 415, "Compressed request bodies are not accepted");
        return true;
    }
    if (chunked && lower(req.get_header_value("Transfer-Encoding")) != "chunked") {
        refuse(res, 501, "Only chunked transfer encoding is accepted");
        return true;
    }
    if (!chunked && !has_length) {
        refuse(res, 411, "The request needs a Content-Length");
        return true;
    }
    if (length > max_body_bytes) {
        refuse(res, 413, error_text(413));
        return true;
    }
    return false;
}

void ApiServer::serve_sql(const std::string& body, Response& res) const {
    JsonReply reply = answer_sql(*m_sql, m_db_name, body, m_held.get());
    if (reply.status >= 500) std::cerr << "tarvelo-server: " << reply.body << std::endl;
    reply_json(res, reply.status, std::move(reply.body));
}

}  // namespace tarvelo::server
