#pragma once

// One open SQLite connection and the worker thread that owns it. Callers hand
// it work and block until the worker has run it, or hand it work with a
// function that takes the reply on the worker; requests run one at a time in
// arrival order. Private to the SQL service.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/result.h"
#include "services/sql/sqlService.h"
#include "services/sql/sqlSession.h"

struct sqlite3;

namespace tarvelo::sql {

class Connection {
public:
    using Work = std::function<Result<std::string>(Session&)>;
    using Finish = std::function<void(Result<std::string>)>;

    // Opens the file and checks that it is readable as a database, so a bad
    // file fails at load and not at the first statement.
    static Result<std::shared_ptr<Connection>> open(const std::filesystem::path& file, bool create,
                                                    Limits limits);
    ~Connection();

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs work on the worker and waits for its reply.
    Result<std::string> run(Work work);
    // Queues work without waiting; `finish` gets the reply on the worker. False
    // (and `finish` is never called) when the queue is full or the connection
    // is closing: the caller decides whether to wait with run().
    [[nodiscard]] bool try_submit(Work work, Finish finish);
    // Lets the worker finish what is queued, then closes the handle. Later
    // requests fail. Safe to call more than once.
    void shut_down();

private:
    using Clock = std::chrono::steady_clock;
    struct Job {
        Work work;
        Clock::time_point deadline;
        Finish finish;
    };

    Connection(sqlite3* db, Limits limits);
    void serve();

    sqlite3* m_db;
    Limits m_limits;
    std::mutex m_mutex;
    std::condition_variable m_work_ready;
    std::condition_variable m_space_free;
    std::deque<Job> m_queue;
    bool m_stopping = false;
    std::once_flag m_joined;
    std::thread m_worker;
};

}  // namespace tarvelo::sql
