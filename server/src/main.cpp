// tarvelo-server: the interface in an ordinary browser, backed by one SQLite file.
//
// The first line on stdout is the address to open (it carries the access
// token); nothing else goes to stdout. Start-up failures are one line on
// stderr and a non-zero exit status.

#include <pthread.h>
#include <signal.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <charconv>
#include <cstdio>
#include <future>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "apiServer.h"
#include "core/appPaths.h"
#include "core/commandLine.h"

namespace {

using tarvelo::server::ServerConfig;

constexpr std::string_view k_usage =
    "Usage: tarvelo-server [--host ADDRESS] [--port N] [--db PATH]\n"
    "\n"
    "Serves Tarvelo Invoice Generator to a web browser on this machine.\n"
    "Open the address printed on the first line; it signs the browser in.\n"
    "\n"
    "  --host ADDRESS  address to listen on (default 127.0.0.1)\n"
    "  --port N        port to listen on; 0 picks a free one (default 0)\n"
    "  --db PATH       database file (default: invoice-generator.db in the\n"
    "                  application data folder, as the desktop program uses)\n"
    "  --help          show this text\n"
    "  --version       show the version\n";

constexpr std::string_view k_program = "tarvelo-server";

int usage_error(const std::string& message) {
    return tarvelo::cli::usage_error(k_program, message);
}

// Reads "--name value" and "--name=value"; advances i past the value.
std::optional<std::string> option_value(int argc, char** argv, int& i, std::string_view name) {
    std::string_view arg = argv[i];
    if (arg == name) {
        if (i + 1 >= argc) return std::nullopt;
        return std::string(argv[++i]);
    }
    return std::string(arg.substr(name.size() + 1));
}

bool is_option(std::string_view arg, std::string_view name) {
    return arg == name ||
           (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=');
}

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // glibc gives each thread that allocates an arena of its own, and an arena
    // keeps the pages of the largest request its thread has served: a
    // restore's parts, each parsed on whichever connection thread took it,
    // left the server 100 MB above its size at rest (2.24 times a 44.7 MB
    // backup). Set before any thread starts; two arenas kept it at 0.39 times.
    mallopt(M_ARENA_MAX, 2);
#endif
    ServerConfig config;
    std::optional<std::filesystem::path> db;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (auto answered = tarvelo::cli::answer_help_or_version(k_program, k_usage, arg))
            return *answered;
        if (is_option(arg, "--host")) {
            auto value = option_value(argc, argv, i, "--host");
            if (!value || value->empty()) return usage_error("--host needs an address");
            config.host = *value;
        } else if (is_option(arg, "--port")) {
            auto value = option_value(argc, argv, i, "--port");
            int port = -1;
            const auto parsed =
                value ? std::from_chars(value->data(), value->data() + value->size(), port)
                      : std::from_chars_result{};
            if (!value || parsed.ec != std::errc() || parsed.ptr != value->data() + value->size() ||
                port < 0 || port > 65535)
                return usage_error("--port needs a number from 0 to 65535");
            config.port = port;
        } else if (is_option(arg, "--db")) {
            auto value = option_value(argc, argv, i, "--db");
            if (!value || value->empty()) return usage_error("--db needs a file path");
            db = *value;
        } else {
            return tarvelo::cli::refuse_argument(k_program, arg);
        }
    }

    if (!db) {
        const auto folder = tarvelo::app_data_dir();
        if (!folder) {
            std::cerr << "tarvelo-server: cannot find the application data folder (neither "
                         "XDG_DATA_HOME nor HOME is set); pass --db PATH\n";
            return 1;
        }
        db = *folder / "invoice-generator.db";
    }
    config.database = *db;
    config.assets = tarvelo::embedded_assets();

    // Ctrl-C and SIGTERM are taken by one thread with sigwait, so no worker
    // thread (all inherit this mask) is ever interrupted by them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    std::unique_ptr<tarvelo::server::ApiServer> server;
    try {
        auto started = tarvelo::server::ApiServer::start(config);
        if (!started) {
            std::cerr << "tarvelo-server: " << started.error().message << "\n";
            return 1;
        }
        server = std::move(started).value();
    } catch (const std::exception& e) {
        std::cerr << "tarvelo-server: cannot start: " << e.what() << "\n";
        return 1;
    }

    std::cout << server->address() << std::endl;
    if (config.host != "127.0.0.1" && config.host != "localhost" && config.host != "::1")
        std::cerr << "tarvelo-server: warning: listening on " << config.host
                  << ", which other machines may reach; anyone with the address can use the data\n";

    std::promise<void> finished;
    auto finished_future = finished.get_future();
    std::thread signals([&server, &stop_signals, &finished_future] {
        int signal = 0;
        sigwait(&stop_signals, &signal);
        // Repeat until run() has returned: a stop that lands just before the
        // listening loop begins would otherwise be missed.
        do {
            server->stop();
        } while (finished_future.wait_for(std::chrono::milliseconds(100)) !=
                 std::future_status::ready);
    });

    const bool stopped_on_request = server->run();
    finished.set_value();
    // Wake the signal thread if no signal came, and wait for it: it uses the server.
    pthread_kill(signals.native_handle(), SIGTERM);
    signals.join();
    server.reset();
    if (!stopped_on_request) {
        std::cerr << "tarvelo-server: stopped listening unexpectedly\n";
        return 1;
    }
    return 0;
}
