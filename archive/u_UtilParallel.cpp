/*
 * Hands out indices from one shared atomic counter, so a thread that draws quick indices simply
 * takes more of them. The calling thread runs the same loop as the pool and then joins it, because
 * the loop refers to locals of this call. The first exception is kept under a lock and raised only
 * after the join.
 */
#include "archive/u_UtilParallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

void ParallelFor(size_t Count, const std::function<void(size_t)>& Work, size_t MaxThreads) {
    // A thread is worth its start only with a few dozen indices to take.
    constexpr size_t perThread = 16;
    // hardware_concurrency may return 0 when the count is unknown.
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    // The last bound is Count / 16 rounded up: 40 indices allow 3 threads, 16 or fewer stay on the
    // caller.
    const size_t threads = std::min({cores, std::max<size_t>(MaxThreads, 1),
                                     (Count + perThread - 1) / perThread});
    if (threads <= 1) {
        for (size_t i = 0; i < Count; ++i) Work(i);
        return;
    }
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex errorLock;
    auto run = [&] {
        while (!failed.load(std::memory_order_relaxed)) {
            const size_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= Count) return;
            try {
                Work(i);
            } catch (...) {
                std::lock_guard<std::mutex> g(errorLock);
                if (!error) error = std::current_exception();
                failed = true;
            }
        }
    };
    std::vector<std::thread> pool;
    // Reserved first so that the vector need not grow while threads are already running.
    pool.reserve(threads - 1);
    for (size_t t = 1; t < threads; ++t) {
        try {
            pool.emplace_back(run);
        } catch (const std::system_error&) {
            break; // the threads there are do the work
        }
    }
    run();
    // After the joins no thread can write error, so it is read without the lock.
    for (std::thread& t : pool) t.join();
    if (error) std::rethrow_exception(error);
}
