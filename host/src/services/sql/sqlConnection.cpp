/*
 * Owns one SQLite handle and the single worker thread that runs jobs on it. The handle is opened,
 * confined and tested before the worker exists; after that, callers only put jobs into a bounded
 * queue guarded by `m_mutex`, and the worker takes them in order and hands each result to the
 * job's `finish`. Callers can either block for room and a reply or submit without waiting.
 * Shutting down refuses new jobs, drains the queue and joins the worker, and only then may the
 * handle be closed.
 */
#include "services/sql/sqlConnection.h"

#include <sqlite3.h>

#include <cerrno>
#include <optional>
#include <system_error>
#include <utility>

#include "services/sql/jsLower.h"
#include "services/sql/sqlConfinement.h"

namespace tarvelo::sql {
namespace {

constexpr int busy_timeout_ms = 5000;

Error timed_out() {
    return make_error("pool timed out while waiting for an open connection", ErrorKind::Busy);
}

Error worker_gone() {
    return make_error("error communicating with database: " +
                      std::generic_category().message(EPIPE));
}

}  // namespace

Result<std::shared_ptr<Connection>> Connection::open(const std::filesystem::path& file, bool create,
                                                     Limits limits) {
    sqlite3* db = nullptr;
    // SQLITE_OPEN_NOMUTEX drops SQLite's own locking on the handle, so two threads must never use
    // it at once. Here that holds because the opening thread is done with it before the worker
    // starts.
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
    // The error is built before closing because it is read from the handle. SQLite usually returns
    // a handle even when opening fails, so it has to be closed; it is null only when memory ran
    // out, and closing null does nothing.
    auto fail = [&](int code) -> Error {
        Error error =
            db != nullptr ? database_error(db) : database_error(code, sqlite3_errstr(code));
        sqlite3_close_v2(db);
        return error;
    };
    if (rc != SQLITE_OK) return fail(rc);

    // Gives the specific cause of an error, such as 2067 for a unique constraint instead of the
    // general 19.
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, busy_timeout_ms);
    // Comes before the first statement, so nothing runs on an unconfined connection.
    if (!confine(db)) {
        sqlite3_close_v2(db);
        return make_error(
            "error returned from database: this SQLite cannot refuse what the page "
            "must not reach (defensive mode or the authorizer is missing)",
            ErrorKind::Database);
    }
    if (!register_js_lower(db)) return fail(SQLITE_ERROR);
    // Reading the schema proves the file is a database we can use now.
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) !=
        SQLITE_OK)
        return fail(SQLITE_ERROR);
    return std::shared_ptr<Connection>(new Connection(db, limits));
}

Connection::Connection(sqlite3* db, Limits limits) : m_db(db), m_limits(limits) {
    // A capacity of zero would never leave room, and every job would be turned away.
    if (m_limits.queue_capacity == 0) m_limits.queue_capacity = 1;
    // Started last, since the worker uses the handle and the corrected limits at once.
    m_worker = std::thread([this] { serve(); });
}

// The order matters: the worker may still be using the handle until shut_down() has joined it.
Connection::~Connection() {
    shut_down();
    sqlite3_close_v2(m_db);
}

void Connection::shut_down() {
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex so that a thread between testing its condition and going to sleep
        // cannot miss the wake-up.
        m_stopping = true;
    }
    m_work_ready.notify_all();
    m_space_free.notify_all();
    // With several callers, one joins and the others wait until it has finished. The worker itself
    // must not call this, as a thread cannot join itself.
    std::call_once(m_joined, [this] {
        if (m_worker.joinable()) m_worker.join();
    });
}

Result<std::string> Connection::run(Work work) {
    // A job dropped unanswered breaks the promise, which the caller sees.
    auto promise = std::make_shared<std::promise<Result<std::string>>>();
    auto reply = promise->get_future();
    // One deadline covers both the wait for room and the time spent queued, but not the work
    // itself.
    Job job{std::move(work), Clock::now() + m_limits.acquire_timeout,
            [promise](Result<std::string> outcome) { promise->set_value(std::move(outcome)); }};
    {
        std::unique_lock lock(m_mutex);
        const bool room = m_space_free.wait_until(lock, job.deadline, [this] {
            return m_stopping || m_queue.size() < m_limits.queue_capacity;
        });
        // Tested before `room`, because the wait also ends with true when stopping.
        if (m_stopping) return worker_gone();
        if (!room) return timed_out();
        m_queue.push_back(std::move(job));
    }
    m_work_ready.notify_one();
    try {
        return reply.get();
    } catch (const std::future_error& error) {
        return make_error(std::string("error communicating with database: ") + error.what());
    }
}

// Does not wait for room. On false the job was not queued and `finish` will not be called, so the
// caller must answer in another way; on true `finish` runs on the worker thread and holds up later
// jobs while it does.
bool Connection::try_submit(Work work, Finish finish) {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping || m_queue.size() >= m_limits.queue_capacity) return false;
        m_queue.push_back(
            Job{std::move(work), Clock::now() + m_limits.acquire_timeout, std::move(finish)});
    }
    m_work_ready.notify_one();
    return true;
}

void Connection::serve() {
    // One session serves all jobs and ends with this function, before the join lets the handle be
    // closed.
    Session session(m_db, m_limits);
    for (;;) {
        std::optional<Job> job;
        {
            std::unique_lock lock(m_mutex);
            m_work_ready.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            // Work already accepted is still done when stopping: its callers
            // are waiting for a reply and may have written data.
            if (m_queue.empty()) break;
            job.emplace(std::move(m_queue.front()));
            m_queue.pop_front();
        }
        m_space_free.notify_one();
        // A job that expired in the queue is answered without being run, so this timeout means
        // that none of its work was done.
        if (Clock::now() > job->deadline) {
            job->finish(timed_out());
            continue;
        }
        // An exception leaving the thread function would end the process, so a standard one
        // becomes an error reply and the worker carries on.
        auto outcome = [&]() -> Result<std::string> {
            try {
                return job->work(session);
            } catch (const std::exception& error) {
                return make_error(std::string("error communicating with database: ") +
                                  error.what());
            }
        }();
        job->finish(std::move(outcome));
    }
}

}  // namespace tarvelo::sql
