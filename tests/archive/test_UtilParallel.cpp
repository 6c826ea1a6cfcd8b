// Work spread over threads: each index once, and a failure comes back to the caller.
#include "archive/u_UtilParallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

TEST(ParallelFor, EveryIndexExactlyOnceWhateverTheCount) {
    for (size_t count : {size_t(0), size_t(1), size_t(15), size_t(1000), size_t(20000)}) {
        std::unique_ptr<std::atomic<int>[]> seen(new std::atomic<int>[count + 1]);
        for (size_t i = 0; i <= count; ++i) seen[i] = 0;
        ParallelFor(count, [&](size_t i) { ++seen[i]; });
        for (size_t i = 0; i < count; ++i) ASSERT_EQ(seen[i].load(), 1) << count << " " << i;
        EXPECT_EQ(seen[count].load(), 0);
    }
}

TEST(ParallelFor, TheWorkIsSharedAndAFailureReachesTheCaller) {
    // Many slow indices: more than one thread takes part where the machine has them.
    std::mutex lock;
    std::vector<std::thread::id> ids;
    ParallelFor(256, [&](size_t) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::lock_guard<std::mutex> g(lock);
        if (std::find(ids.begin(), ids.end(), std::this_thread::get_id()) == ids.end())
            ids.push_back(std::this_thread::get_id());
    });
    if (std::thread::hardware_concurrency() > 1) {
        EXPECT_GT(ids.size(), 1u);
    }
    EXPECT_LE(ids.size(), 8u);
    // One failing index: its error is raised once every thread has stopped.
    std::atomic<int> done{0};
    EXPECT_THROW(ParallelFor(5000,
                             [&](size_t i) {
                                 if (i == 100) throw std::runtime_error("index 100");
                                 std::this_thread::sleep_for(std::chrono::microseconds(20));
                                 ++done;
                             }),
                 std::runtime_error);
    const int atReturn = done.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(done.load(), atReturn);
}
