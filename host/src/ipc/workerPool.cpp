/*
 * Runs submitted tasks on a fixed number of threads that take them from one queue in arrival
 * order. The mutex guards the queue and the stopping flag, and the condition variable wakes
 * sleeping workers. Once stop has begun, the pool takes no more work and cannot be restarted.
 */
#include "ipc/workerPool.h"

#include <pthread.h>

namespace tarvelo::ipc {

WorkerPool::WorkerPool(std::size_t threads, std::size_t max_queued) : m_max_queued(max_queued) {
    m_threads.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) {
        m_threads.emplace_back([this] {
            pthread_setname_np(pthread_self(), "command-worker");
            run();
        });
    }
}

WorkerPool::~WorkerPool() { stop(); }

bool WorkerPool::submit(std::function<void()> task) {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping || m_queue.size() >= m_max_queued) return false;
        m_queue.push_back(std::move(task));
    }
    m_wake.notify_one();
    return true;
}

void WorkerPool::stop() {
    {
        std::lock_guard lock(m_mutex);
        // Makes a second call harmless, such as the destructor's after an explicit stop.
        if (m_stopping && m_threads.empty()) return;
        m_stopping = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    // The lock is released by now, because workers need it to see the flag and leave.
    for (auto& thread : m_threads)
        if (thread.joinable()) thread.join();
    m_threads.clear();
}

void WorkerPool::run() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping) return;
            task = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // Runs without the lock, so other workers and submit can proceed meanwhile.
        task();
    }
}

}  // namespace tarvelo::ipc
