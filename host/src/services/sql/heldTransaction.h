#pragma once

// One transaction that spans several requests, so that an all-or-nothing write
// larger than one request (the restore of a large backup) can be sent in parts
// and still take effect whole or not at all. The browser variant's server and
// the desktop channel both use it; their wire forms are in sqlEndpoint.h and
// services/sql/sqlCommands.h.
//
// begin() runs BEGIN IMMEDIATE on the database and answers a random id; only
// the holder of that id can add parts to (run), commit or roll back the
// transaction: the server's cookie is shared by every tab, the id is not.
// A statement the database refuses rolls the whole transaction back.
// Rules:
// - One held transaction at a time: a second begin() waits until the first
//   ends, at most its own wait limit, then answers k_transaction_busy.
// - Every part must arrive within the idle limit (30 s) of the previous one;
//   otherwise the transaction is rolled back on its own (the page was closed,
//   the network dropped), and later parts with that id answer
//   k_transaction_gone: nothing of it was kept. Destroying the object (the
//   program ends) rolls back an open transaction as well.
// - While it is open, every other request (outside()) waits until it ends: a
//   request must never run inside someone else's transaction; one that waits
//   longer than the wait limit is busy. Requests already running when begin()
//   is called finish first.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/result.h"
#include "services/sql/sqlService.h"

namespace tarvelo::sql {

inline constexpr std::string_view k_transaction_gone =
    "The transfer was interrupted and undone: nothing was changed. Please try again.";
inline constexpr std::string_view k_transaction_busy =
    "Another transfer to the database is in progress. Please try again in a moment.";

inline Error transaction_gone() {
    return make_error(std::string(k_transaction_gone), ErrorKind::Conflict);
}
inline Error transaction_busy() {
    return make_error(std::string(k_transaction_busy), ErrorKind::Conflict);
}

struct HeldLimits {
    std::chrono::milliseconds idle{30000};
    std::chrono::milliseconds wait{120000};
};

class HeldTransaction {
public:
    HeldTransaction(SqlService& sql, std::string db, HeldLimits limits = {});
    ~HeldTransaction();

    HeldTransaction(const HeldTransaction&) = delete;
    HeldTransaction& operator=(const HeldTransaction&) = delete;

    // Runs a request that is not part of the held transaction once none is
    // open; busy (503) when it had to wait longer than the wait limit.
    struct Outcome {
        int status;  // 0 when the work ran
        std::string message;
    };
    template <typename Work>
    Outcome outside(Work&& work) {
        if (!enter_outside()) return {503, std::string(k_transaction_busy)};
        struct Leave {
            HeldTransaction* self;
            ~Leave() { self->leave_outside(); }
        } leave{this};
        work();
        return {0, {}};
    }

    // The same for work that finishes later on another thread, without
    // waiting: false while a transaction is open. After true, the work must
    // call leave_outside() once when it ends.
    bool try_enter_outside();
    void leave_outside();
    // The id of a new transaction, or the text of why none was opened.
    Result<std::string> begin();
    Result<std::string> run(const std::string& id, const std::vector<Statement>& statements);
    Result<std::string> commit(const std::string& id);
    Result<std::string> rollback(const std::string& id);

private:
    using Clock = std::chrono::steady_clock;

    bool enter_outside();
    // Claims the open transaction for one part; false when the id is not it.
    bool claim(const std::string& id);
    void close(std::unique_lock<std::mutex>& lock, bool roll_back);
    void watch();

    SqlService& m_sql;
    std::string m_db;
    HeldLimits m_limits;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_id;  // empty: none open
    bool m_part_running = false;
    Clock::time_point m_deadline;
    int m_outside_running = 0;
    bool m_stopping = false;
    std::thread m_watcher;
};

}  // namespace tarvelo::sql
