/*
 * Keeps one database transaction open across requests, with a watcher thread that undoes it when
 * it idles too long. The mutex guards the id, the flags and the count of outside requests, but is
 * released while BEGIN, a batch or COMMIT runs; m_part_running then keeps other parts and the
 * watcher away. Changes that may free a waiter are announced through one condition variable.
 */
#include "services/sql/heldTransaction.h"

#include "core/randomHex.h"

namespace tarvelo::sql {

HeldTransaction::HeldTransaction(SqlService& sql, std::string db, HeldLimits limits)
    : m_sql(sql), m_db(std::move(db)), m_limits(limits), m_watcher([this] { watch(); }) {}

HeldTransaction::~HeldTransaction() {
    std::unique_lock lock(m_mutex);
    m_stopping = true;
    m_changed.notify_all();
    lock.unlock();
    // Joined with the mutex released, since the watcher needs it to see m_stopping and leave.
    m_watcher.join();
    lock.lock();
    if (!m_id.empty() && !m_part_running) close(lock, true);
}

bool HeldTransaction::enter_outside() {
    std::unique_lock lock(m_mutex);
    const bool free =
        m_changed.wait_for(lock, m_limits.wait, [this] { return m_stopping || m_id.empty(); });
    if (!free || m_stopping) return false;
    // While this count is above zero, begin() keeps waiting, so a transaction cannot open around a
    // running request.
    ++m_outside_running;
    return true;
}

bool HeldTransaction::try_enter_outside() {
    std::lock_guard lock(m_mutex);
    if (m_stopping || !m_id.empty()) return false;
    ++m_outside_running;
    return true;
}

void HeldTransaction::leave_outside() {
    std::lock_guard lock(m_mutex);
    --m_outside_running;
    m_changed.notify_all();
}

Result<std::string> HeldTransaction::begin() {
    std::unique_lock lock(m_mutex);
    const bool free = m_changed.wait_for(lock, m_limits.wait, [this] {
        return m_stopping || (m_id.empty() && m_outside_running == 0);
    });
    if (!free || m_stopping) return transaction_busy();
    // Taken before BEGIN runs, so no other request slips in between.
    const std::string id = random_hex(16);
    m_id = id;
    // Stops the watcher from acting on m_deadline, which is not set for this transaction until
    // BEGIN succeeds.
    m_part_running = true;
    lock.unlock();
    auto begun = m_sql.execute(m_db, "BEGIN IMMEDIATE");
    lock.lock();
    m_part_running = false;
    if (!begun) {
        m_id.clear();
        m_changed.notify_all();
        return begun.error();
    }
    m_deadline = Clock::now() + m_limits.idle;
    m_changed.notify_all();
    return id;
}

bool HeldTransaction::claim(const std::string& id) {
    // Needs the mutex held. A second part with the right id is also refused while one is still
    // running.
    if (m_id.empty() || m_part_running || id != m_id) return false;
    m_part_running = true;
    return true;
}

Result<std::string> HeldTransaction::run(const std::string& id,
                                         const std::vector<Statement>& statements) {
    std::unique_lock lock(m_mutex);
    if (!claim(id)) return transaction_gone();
    lock.unlock();
    auto done = m_sql.batch(m_db, statements, Transaction::Held);
    lock.lock();
    m_part_running = false;
    if (!done) {
        close(lock, true);
        return done.error();
    }
    // The idle time counts from the end of a part: one that ends at 20 s with a 30 s limit moves
    // the deadline to 50 s.
    m_deadline = Clock::now() + m_limits.idle;
    m_changed.notify_all();
    return done;
}

Result<std::string> HeldTransaction::commit(const std::string& id) {
    std::unique_lock lock(m_mutex);
    if (!claim(id)) return transaction_gone();
    lock.unlock();
    auto done = m_sql.execute(m_db, "COMMIT");
    lock.lock();
    m_part_running = false;
    // A failed COMMIT may leave the transaction open, so it is rolled back before the id is
    // released.
    close(lock, !done);
    return done;
}

Result<std::string> HeldTransaction::rollback(const std::string& id) {
    std::unique_lock lock(m_mutex);
    if (!claim(id)) return transaction_gone();
    m_part_running = false;
    close(lock, true);
    return std::string("null");
}

// The caller must hold the mutex. ROLLBACK runs under it and before the id is cleared, so no
// waiting request can reach the database in between.
void HeldTransaction::close(std::unique_lock<std::mutex>&, bool roll_back) {
    // Quick: the connection is idle (no part is running), and ROLLBACK only
    // drops the journal's pages. Failure means nothing was open any more.
    if (roll_back) (void)m_sql.execute(m_db, "ROLLBACK");
    m_id.clear();
    m_part_running = false;
    m_changed.notify_all();
}

void HeldTransaction::watch() {
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (m_id.empty() || m_part_running) {
            m_changed.wait(lock);
            continue;
        }
        if (Clock::now() >= m_deadline) {
            close(lock, true);
            continue;
        }
        // A notification ends this wait early, and the loop then looks at the state and the
        // deadline afresh.
        m_changed.wait_until(lock, m_deadline);
    }
}

}  // namespace tarvelo::sql
