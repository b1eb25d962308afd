/*
 * Moves each connection between one watching thread and a pool of workers, so that a worker is
 * busy only while a request is read, handled and answered. An accepted socket enters m_watched;
 * the watcher peeks at it until its head is whole, then moves it to m_serving and queues serve().
 * That runs httplib's parser and handlers over a DeadlineStream, then closes the socket, lets it
 * linger or hands it back to the watcher. m_mutex guards both sets, and a descriptor leaves its
 * set before it is closed, because the system may give the same number to the next connection at
 * once.
 */
#include "connectionGate.h"

#include <netdb.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sqlEndpoint.h"

namespace tarvelo::server {
namespace {

using Clock = std::chrono::steady_clock;

// Set by a handler and read by serve() on the same worker thread, so it needs no lock and concerns
// only the request in hand.
thread_local bool t_close_after_reply = false;

// A connection's socket for one request: reads end at the body's deadline,
// writes at the reply's. Reads are buffered (httplib reads the head a byte at
// a time).
class DeadlineStream final : public httplib::Stream {
public:
    DeadlineStream(int fd, Clock::time_point read_deadline, std::chrono::milliseconds reply_timeout)
        : m_fd(fd), m_read_deadline(read_deadline), m_reply_timeout(reply_timeout) {}

    // Buffered bytes count as readable without a poll: the socket itself may be empty when the
    // rest of the body was already taken along with the head.
    bool is_readable() const override {
        return m_begin < m_end || wait_for(POLLIN, m_read_deadline);
    }
    bool is_writable() const override { return wait_for(POLLOUT, reply_deadline()); }

    ssize_t read(char* ptr, size_t size) override {
        // Refills only when the buffer is used up, so the deadline is checked once per recv, not
        // per call. The deadline is fixed at construction; arriving bytes don't extend it.
        if (m_begin == m_end) {
            if (!wait_for(POLLIN, m_read_deadline)) return -1;
            ssize_t got;
            do got = ::recv(m_fd, m_buffer, sizeof m_buffer, 0);
            while (got < 0 && errno == EINTR);
            // 0 (the client closed) and -1 (an error) go to httplib as they are; the buffer stays
            // empty.
            if (got <= 0) return got;
            m_begin = 0;
            m_end = static_cast<std::size_t>(got);
        }
        const std::size_t count = std::min(size, m_end - m_begin);
        std::memcpy(ptr, m_buffer + m_begin, count);
        m_begin += count;
        return static_cast<ssize_t>(count);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!wait_for(POLLOUT, reply_deadline())) return -1;
        ssize_t sent;
        do sent = ::send(m_fd, ptr, size, MSG_NOSIGNAL);
        while (sent < 0 && errno == EINTR);
        // May be less than size; the next call goes on under the same reply deadline.
        return sent;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        address_of(::getpeername, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        address_of(::getsockname, ip, port);
    }
    socket_t socket() const override { return m_fd; }

    // Bytes read past the request (a pipelined next one): they would be lost
    // if the connection went back to wait for a head.
    bool has_unread() const { return m_begin < m_end; }

private:
    // The clock starts at the first write or writability check, so the time a handler takes to
    // work out its answer is not charged to the reply. Later calls reuse the stored value.
    Clock::time_point reply_deadline() const {
        if (!m_reply_deadline) m_reply_deadline = Clock::now() + m_reply_timeout;
        return *m_reply_deadline;
    }

    bool wait_for(short events, Clock::time_point deadline) const {
        for (;;) {
            // Rounded up, so 0.3 ms left still polls for 1 ms instead of giving up early. Long
            // waits go in slices that fit poll's int: 2500 ms left becomes about 1000, 1000 and
            // 500.
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return false;
            pollfd watched{m_fd, events, 0};
            const int ready =
                ::poll(&watched, 1, static_cast<int>(std::min<long long>(left, 1000)));
            // Hang-ups and errors count as ready: the read or write reports them.
            if (ready > 0) return true;
            if (ready < 0 && errno != EINTR) return false;
        }
    }

    template <typename Lookup>
    void address_of(Lookup lookup, std::string& ip, int& port) const {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        char host[NI_MAXHOST] = {};
        char service[NI_MAXSERV] = {};
        // On failure ip and port keep what the caller put in them.
        if (lookup(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            ::getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof host, service,
                          sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
            return;
        ip = host;
        port = std::atoi(service);
    }

    int m_fd;
    Clock::time_point m_read_deadline;
    std::chrono::milliseconds m_reply_timeout;
    // Mutable because is_writable() is const and may be the first to start the reply's clock.
    mutable std::optional<Clock::time_point> m_reply_deadline;
    char m_buffer[16 * 1024];
    // m_buffer[m_begin, m_end) holds what was received but not yet handed out; equal values mean
    // empty.
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
};

// Closed also covers a socket error. Incomplete is the only result that leaves the connection
// waiting for its head.
enum class Head { Incomplete, Complete, TooLarge, Closed };

// Looks at what has arrived without taking it.
Head look_at_head(int fd, std::string& scratch, const ConnectionLimits& limits) {
    ssize_t seen;
    do seen = ::recv(fd, scratch.data(), scratch.size(), MSG_PEEK | MSG_DONTWAIT);
    while (seen < 0 && errno == EINTR);
    if (seen == 0) return Head::Closed;
    if (seen < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? Head::Incomplete : Head::Closed;
    const std::string_view bytes(scratch.data(), static_cast<std::size_t>(seen));
    const auto end = bytes.find("\r\n\r\n");
    // scratch holds one byte more than the limit, which tells a full head from an oversized one.
    // With a limit of 100, a head ending at byte 100 passes, 100 bytes without an end are
    // Incomplete, and 101 are TooLarge.
    if (end == std::string_view::npos || end + 4 > limits.max_head_bytes)
        return bytes.size() > limits.max_head_bytes ? Head::TooLarge : Head::Incomplete;
    // Lines before the blank one: the request line, then one per header.
    std::size_t lines = 0;
    // For "GET / HTTP/1.1", "Host: x" and the blank line, breaks are at 14, 23 and 25, and end is
    // 23. The loop counts 14 and 23 and stops at 25, so lines is 2: one header. At least one break
    // is always counted, so lines - 1 cannot wrap.
    for (auto at = bytes.find("\r\n"); at < end + 2; at = bytes.find("\r\n", at + 2)) ++lines;
    return lines - 1 > limits.max_header_count ? Head::TooLarge : Head::Complete;
}

void close_connection(int fd) {
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

// Reads and drops what has arrived; false once the client has closed.
bool discard(int fd) {
    char sink[16 * 1024];
    // Must go on until the socket is empty: the watch is edge-triggered, so bytes left here would
    // raise no further event.
    for (;;) {
        const ssize_t got = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
        if (got > 0) continue;
        if (got == 0) return false;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

// Best effort, without waiting: a client that does not read loses it.
void send_refusal(int fd, std::string_view status, std::string_view message) {
    const std::string body = error_json(message);
    std::string reply = "HTTP/1.1 ";
    reply.append(status);
    reply +=
        "\r\nContent-Type: application/json\r\nCache-Control: no-store\r\nConnection: close\r\n";
    reply += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    (void)::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// httplib hands each accepted connection to its task queue; handing it on
// to the waiting thread takes no time, so the accepting thread does it.
class AtOnce final : public httplib::TaskQueue {
public:
    // Runs on the accepting thread, so fn must not block; process_and_close_socket() only
    // registers the socket.
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override {}
};

}  // namespace

GatedHttpServer::GatedHttpServer(ConnectionLimits limits)
    : m_limits(limits),
      m_epoll(::epoll_create1(EPOLL_CLOEXEC)),
      m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (m_epoll < 0 || m_wake < 0) throw std::runtime_error("cannot watch connections (epoll)");
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.fd = m_wake;
    ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &wake);
    // httplib owns and deletes the queue it gets from this.
    new_task_queue = [] { return new AtOnce; };
    m_workers = std::make_unique<httplib::ThreadPool>(m_limits.workers);
    // Started last, since the thread uses the descriptors, limits and pool set up above.
    m_watcher = std::thread([this] { run_watcher(); });
}

// The order matters: m_stopping makes watch() refuse newcomers, the write ends epoll_wait at once,
// and the join leaves nobody else to close watched sockets. The pool is shut down before m_epoll
// closes, because its jobs may still call watch().
GatedHttpServer::~GatedHttpServer() {
    m_stopping = true;
    const std::uint64_t one = 1;
    (void)::write(m_wake, &one, sizeof one);
    if (m_watcher.joinable()) m_watcher.join();
    {
        std::lock_guard lock(m_mutex);
        for (const auto& entry : m_watched) close_connection(entry.first);
        m_watched.clear();
        // Wakes workers blocked on a slow client; they close these themselves.
        for (int fd : m_serving) ::shutdown(fd, SHUT_RDWR);
    }
    m_workers->shutdown();
    ::close(m_epoll);
    ::close(m_wake);
}

void GatedHttpServer::close_after_reply() { t_close_after_reply = true; }

// Neither processes nor closes anything here: true goes back to httplib while the socket lives on
// in m_watched.
bool GatedHttpServer::process_and_close_socket(socket_t sock) {
    wait_for_head(sock, Clock::now() + m_limits.head_timeout);
    return true;
}

void GatedHttpServer::wait_for_head(int fd, Clock::time_point deadline) {
    watch(fd, {Watch::Head, deadline});
}

// Ends our sending side but keeps reading for a while. Closing with unread input can make TCP send
// a reset, which may destroy the reply before the client has read it.
void GatedHttpServer::linger(int fd) {
    ::shutdown(fd, SHUT_WR);
    watch(fd, {Watch::Linger, Clock::now() + m_limits.linger_timeout});
}

// Adds a connection that is not watched yet. Edge-triggered: the watcher is
// woken when more arrives, not again for what is already there (adding it
// reports what is there once).
void GatedHttpServer::watch(int fd, Watched watched) {
    std::unique_lock lock(m_mutex);
    if (!m_stopping && m_watched.size() < m_limits.max_watched) {
        epoll_event ready{};
        ready.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
        ready.data.fd = fd;
        // Both steps happen under the lock: an event may fire as soon as the socket is added, and
        // on_ready() then waits for the lock and finds the entry.
        if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ready) == 0) {
            m_watched[fd] = watched;
            return;
        }
    }
    // Reached when stopping, at max_watched, or when epoll refuses the socket. The function owns
    // fd either way, so callers must not touch it afterwards.
    lock.unlock();
    close_connection(fd);
}

// Call before closing fd, while the number still means this connection.
void GatedHttpServer::forget(int fd) {
    std::lock_guard lock(m_mutex);
    if (m_watched.erase(fd) != 0) ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
}

void GatedHttpServer::run_watcher() {
    std::vector<epoll_event> events(64);
    std::string scratch(m_limits.max_head_bytes + 1, '\0');
    const std::string too_large = "The request's headers are too many or too large (at most " +
                                  std::to_string(m_limits.max_header_count) + " lines in " +
                                  std::to_string(m_limits.max_head_bytes / 1024) + " KiB)";
    // The 100 ms wait bounds how late sweep() notices a passed deadline when no socket stirs.
    while (!m_stopping) {
        const int count =
            ::epoll_wait(m_epoll, events.data(), static_cast<int>(events.size()), 100);
        for (int i = 0; i < count; ++i) {
            const int fd = events[static_cast<std::size_t>(i)].data.fd;
            if (fd != m_wake) on_ready(fd, scratch, too_large);
        }
        sweep();
    }
}

// Runs only on the watcher thread. The lock is held just to read or change the sets, not during
// socket calls on the connection.
void GatedHttpServer::on_ready(int fd, std::string& scratch, const std::string& too_large) {
    Watch what;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_watched.find(fd);
        if (found == m_watched.end()) return;
        what = found->second.what;
    }
    if (what == Watch::Linger) {
        if (!discard(fd)) {
            forget(fd);
            ::close(fd);
        }
        return;
    }
    switch (look_at_head(fd, scratch, m_limits)) {
        case Head::Incomplete:
            return;
        case Head::Complete: {
            {
                std::lock_guard lock(m_mutex);
                // Out of epoll before a worker gets it, so body bytes don't wake the watcher. The
                // head was only peeked at, so the worker's first recv still finds it from its
                // first byte.
                m_watched.erase(fd);
                ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
                m_serving.insert(fd);
            }
            m_workers->enqueue([this, fd] { serve(fd); });
            return;
        }
        case Head::TooLarge: {
            send_refusal(fd, "431 Request Header Fields Too Large", too_large);
            ::shutdown(fd, SHUT_WR);
            {
                std::lock_guard lock(m_mutex);
                // The socket stays registered with epoll; only its entry changes, with a fresh
                // deadline for the drain.
                m_watched[fd] = {Watch::Linger, Clock::now() + m_limits.linger_timeout};
            }
            // What is there already will not be reported again.
            if (!discard(fd)) {
                forget(fd);
                ::close(fd);
            }
            return;
        }
        case Head::Closed:
            forget(fd);
            close_connection(fd);
            return;
    }
}

// An overdue head gets a refusal and turns into a lingering entry, which a later sweep closes.
// Sockets are collected under the lock and handled after it, so accepting and serving threads are
// not held up.
void GatedHttpServer::sweep() {
    std::vector<int> late_heads;
    std::vector<int> done;
    {
        std::lock_guard lock(m_mutex);
        const auto now = Clock::now();
        for (auto it = m_watched.begin(); it != m_watched.end();) {
            if (it->second.deadline > now) {
                ++it;
            } else if (it->second.what == Watch::Head) {
                late_heads.push_back(it->first);
                it->second = {Watch::Linger, now + m_limits.linger_timeout};
                ++it;
            } else {
                ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, it->first, nullptr);
                done.push_back(it->first);
                it = m_watched.erase(it);
            }
        }
    }
    for (int fd : late_heads) {
        // An idle connection (nothing of a request yet) is closed without a
        // word: a client could take a 408 as the answer to a request it is
        // only now sending on it.
        char first;
        if (::recv(fd, &first, 1, MSG_PEEK | MSG_DONTWAIT) == 1)
            send_refusal(fd, "408 Request Timeout", "The request did not arrive in time");
        ::shutdown(fd, SHUT_WR);
        if (!discard(fd)) {
            forget(fd);
            ::close(fd);
        }
    }
    for (int fd : done) ::close(fd);
}

// Runs on a worker and owns fd until it closes it or passes it on through linger() or
// wait_for_head().
void GatedHttpServer::serve(int fd) {
    DeadlineStream stream(fd, Clock::now() + m_limits.body_timeout, m_limits.reply_timeout);
    // Workers are reused, so a flag left by an earlier request would close this connection too.
    t_close_after_reply = false;
    bool closed_by_client = false;
    bool answered = false;
    try {
        answered = process_request(stream, false, closed_by_client, {});
    } catch (...) {
        // An exception counts as no answer, so the connection is closed below instead of escaping
        // into the pool's thread.
        answered = false;
    }
    {
        std::lock_guard lock(m_mutex);
        // Before any close, or the destructor could shut down an unrelated socket that had
        // received the same number.
        m_serving.erase(fd);
    }
    if (answered && t_close_after_reply && !m_stopping) return linger(fd);
    if (!answered || closed_by_client || stream.has_unread() || m_stopping)
        return close_connection(fd);
    // Kept alive: the next head gets a full head_timeout of its own.
    wait_for_head(fd, Clock::now() + m_limits.head_timeout);
}

}  // namespace tarvelo::server
