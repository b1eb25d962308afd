#pragma once

// An ApiServer on a free loopback port and a throw-away database, served on a
// thread of the test, with a signed-in client.

#include <httplib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "apiServer.h"

namespace tarvelo::server::testing {

class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tarvelo-server-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        m_path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

class RunningServer {
public:
    explicit RunningServer(std::span<const AssetEntry> assets, ConnectionLimits connections = {}) {
        ServerConfig config;
        config.connections = connections;
        config.port = 0;
        config.database = m_dir.path() / "test.db";
        config.assets = assets;
        auto started = ApiServer::start(config);
        if (!started) throw std::runtime_error(started.error().message);
        m_server = std::move(started).value();
        m_thread = std::thread([this] { m_server->run(); });
        while (!m_server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~RunningServer() {
        m_server->stop();
        m_thread.join();
    }

    ApiServer& server() { return *m_server; }
    int port() const { return m_server->port(); }
    std::string token() const {
        const std::string address = m_server->address();
        return address.substr(address.find("token=") + 6);
    }
    std::unique_ptr<httplib::Client> client() const {
        auto client = std::make_unique<httplib::Client>("127.0.0.1", port());
        client->set_keep_alive(true);
        // Send targets as written: the tests check how the server reads them.
        client->set_url_encode(false);
        return client;
    }

private:
    TempDir m_dir;
    std::unique_ptr<ApiServer> m_server;
    std::thread m_thread;
};

}  // namespace tarvelo::server::testing
