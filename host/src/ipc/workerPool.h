#pragma once

// A fixed set of worker threads behind a bounded queue. Commands (SQL, file
// writes) run here so the GTK main loop never waits on them; nothing that waits
// for the user does (ipc/mainThread.h). A full queue refuses instead of growing
// without bound.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tarvelo::ipc {

class WorkerPool {
public:
    WorkerPool(std::size_t threads, std::size_t max_queued);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // False when the queue is full or the pool is stopping; the task is not run.
    [[nodiscard]] bool submit(std::function<void()> task);

    // Lets running tasks finish, drops queued ones, joins the threads.
    void stop();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
    std::vector<std::thread> m_threads;
    std::size_t m_max_queued;
    bool m_stopping = false;
};

}  // namespace tarvelo::ipc
