#pragma once

// The HTTP server's connections, kept so that hostile local clients cannot
// starve the person using the program.
//
// httplib gives every connection a worker thread for as long as it stays
// open, and its timeout restarts with every byte: 32 clients sending their
// headers a byte at a time held every worker for ever. Here a worker is given
// a connection only once its whole request head (request line and headers)
// has arrived; until then the connection waits in one thread that watches
// all of them (epoll, reading nothing: the head is looked at with MSG_PEEK and
// left for httplib to read). So:
//   - the head must be complete within head_timeout of the connection's
//     opening or of the end of the previous reply (else 408 and closed, or
//     only closed when nothing of a request has arrived);
//   - it may hold at most max_head_bytes in at most max_header_count header
//     lines (else 431 and closed);
//   - the body must be read within body_timeout of the head, and the reply
//     written within reply_timeout of its first byte (else the connection is
//     closed);
//   - a refused connection is closed by the same thread, after it has read
//     and dropped what the client still sends (for linger_timeout at most);
//   - at most max_watched connections wait there; more are closed at once.
// A kept-alive connection goes back to the waiting thread between requests.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "connectionLimits.h"

namespace tarvelo::server {

class GatedHttpServer : public httplib::Server {
public:
    explicit GatedHttpServer(ConnectionLimits limits = {});
    ~GatedHttpServer() override;

    GatedHttpServer(const GatedHttpServer&) = delete;
    GatedHttpServer& operator=(const GatedHttpServer&) = delete;

    // Called from a handler: the connection closes after this reply (its
    // body was refused unread, and must not be read as the next request).
    static void close_after_reply();

private:
    using Clock = std::chrono::steady_clock;

    // httplib calls this on its accepting thread for every new connection.
    bool process_and_close_socket(socket_t sock) override;

    enum class Watch { Head, Linger };
    struct Watched {
        Watch what;
        Clock::time_point deadline;
    };

    void wait_for_head(int fd, Clock::time_point deadline);
    void watch(int fd, Watched watched);
    void linger(int fd);
    void forget(int fd);
    void on_ready(int fd, std::string& scratch, const std::string& too_large);
    void sweep();
    void run_watcher();
    void serve(int fd);

    ConnectionLimits m_limits;
    int m_epoll = -1;
    int m_wake = -1;
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::unordered_map<int, Watched> m_watched;
    std::unordered_set<int> m_serving;
    std::unique_ptr<httplib::ThreadPool> m_workers;
    std::thread m_watcher;
};

}  // namespace tarvelo::server
