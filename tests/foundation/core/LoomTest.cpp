/*
 * Checks a dispatcher that carries actions from other threads to the main thread, and its pool of
 * worker threads with an upper limit. Actions go into a queue from any thread and run when the
 * loop is stepped, immediate ones before delayed ones that fall due in the same frame. The queue
 * and the worker count are reached through static calls, so the fixture waits for workers to end
 * before the next test begins.
 */
#include "foundation/Loom.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/app/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/MainThread.h"
#include "engine/core/Time.h"

using qorvi::Util::Loom;

namespace {

class LoomTest : public testing::Test {
protected:
    void SetUp() override { engine::Log::SetStderr(false); }
    // The wait is bounded to 2000 sleeps of 1 ms, so a stuck worker cannot hang the run. Log
    // output comes back on after the wait, since a worker may still report an error until then.
    void TearDown() override {
        // Let detached workers finish before the next test.
        for (int i = 0; i < 2000 && Loom::RunningCount() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        engine::Log::SetStderr(true);
    }
    engine::Loop loop{engine::ManualClock{}};
};

TEST_F(LoomTest, ActionsFromSeveralThreadsRunOnTheNextFrameInQueueOrder) {
    ASSERT_NE(Loom::Current(), nullptr);
    loop.Step(0.02f);  // the dispatcher's first frame
    std::vector<std::pair<int, int>> ran;  // touched on the main thread only
    std::vector<std::thread> threads;
    // Four threads with 25 actions each give the 100 entries expected below.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &ran] {
            for (int i = 0; i < 25; ++i)
                Loom::QueueOnMainThread([t, i, &ran] {
                    EXPECT_TRUE(engine::MainThread::IsMainThread());
                    ran.emplace_back(t, i);
                });
        });
    for (auto& th : threads) th.join();
    // All threads have ended, yet nothing has run: queueing alone never executes an action here.
    EXPECT_TRUE(ran.empty());
    loop.Step(0.02f);
    ASSERT_EQ(ran.size(), 100u);
    // Holds the index expected next from each thread. The threads may interleave freely, but each
    // one's own order must survive: (0,0), (2,0), (0,1) passes, while (0,1) before (0,0) fails.
    std::vector<int> next(4, 0);
    for (auto [t, i] : ran) EXPECT_EQ(i, next[t]++);
}

TEST_F(LoomTest, AWorkerCallBeforeTheDispatcherExistsWaitsAndTheObjectIsMadeOnTheMainThread) {
    ASSERT_EQ(engine::SceneObject::Find("Loom"), nullptr);
    int ran = 0;
    std::thread worker([&] { Loom::QueueOnMainThread([&] { ++ran; }); });
    worker.join();
    EXPECT_EQ(engine::SceneObject::Find("Loom"), nullptr);  // the worker made nothing
    EXPECT_EQ(Loom::PendingCount(), 1u);
    // Two frames leave room for the main thread to make the object and then run the waiting
    // action; the test does not fix which frame does which.
    loop.Step(0.02f);
    loop.Step(0.02f);
    EXPECT_NE(engine::SceneObject::Find("Loom"), nullptr);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(Loom::PendingCount(), 0u);
}

TEST_F(LoomTest, DelayedActionsRunWhenDueAfterThatFramesImmediateOnes) {
    Loom::Current();
    loop.Step(0.1f);
    std::vector<std::string> order;
    double due = engine::Time::GameTime() + 0.5;
    // Starts negative so that an action that never ran fails the lower bound below.
    double ranAt = -1;
    Loom::QueueOnMainThread([&] { order.push_back("delayed"); ranAt = engine::Time::GameTime(); }, 0.5);
    // Four steps reach 0.4 s of the 0.5 s delay, so the action must still be waiting. The fifth
    // step makes it due, together with "now", which was queued later but runs first.
    for (int i = 0; i < 4; ++i) loop.Step(0.1f);
    EXPECT_TRUE(order.empty());
    Loom::QueueOnMainThread([&] { order.push_back("now"); });
    loop.Step(0.1f);
    EXPECT_EQ(order, (std::vector<std::string>{"now", "delayed"}));
    // The small tolerance absorbs rounding from adding up 0.1 steps; the upper bound allows at
    // most one frame of lateness.
    EXPECT_GE(ranAt, due - 1e-9);
    EXPECT_LT(ranAt, due + 0.1);
}

// Equal action and equal delay must not be merged, nor may removing one finished item take its
// twin along.
TEST_F(LoomTest, TwoIdenticalDelayedItemsBothRun) {
    Loom::Current();
    loop.Step(0.1f);
    int runs = 0;
    qorvi::Action same([&] { ++runs; });
    Loom::QueueOnMainThread(same, 0.2);
    Loom::QueueOnMainThread(same, 0.2);
    for (int i = 0; i < 5; ++i) loop.Step(0.1f);
    EXPECT_EQ(runs, 2);
}

TEST_F(LoomTest, AFailingActionIsLoggedAndTheRestOfTheFrameStillRuns) {
    Loom::Current();
    loop.Step(0.1f);
    engine::LogCapture log(engine::LogLevel::Error);
    std::vector<int> ran;
    Loom::QueueOnMainThread([&] { ran.push_back(1); });
    Loom::QueueOnMainThread([] { throw std::runtime_error("bad action"); });
    Loom::QueueOnMainThread([&] { ran.push_back(3); });
    Loom::QueueOnMainThread([&] { ran.push_back(4); }, -1.0);  // already due
    loop.Step(0.1f);
    // The throwing action costs only its own entry. The item with the negative delay runs in the
    // same frame, after the immediate ones.
    EXPECT_EQ(ran, (std::vector<int>{1, 3, 4}));
    EXPECT_TRUE(log.Contains("bad action"));
}

TEST_F(LoomTest, ASwitchedOffDispatcherHandsOverToAFreshOne) {
    Loom* first = Loom::Current();
    loop.Step(0.1f);
    first->SetEnabled(false);
    int ran = 0;
    Loom::QueueOnMainThread([&] { ++ran; });
    Loom* second = Loom::Current();
    EXPECT_NE(second, first);
    loop.Step(0.1f);
    loop.Step(0.1f);
    // The action was queued while the first dispatcher was off. It must be neither lost with that
    // dispatcher nor run again in the second frame.
    EXPECT_EQ(ran, 1);
}

TEST_F(LoomTest, WorkersAreCappedAndAFailingOneFreesItsSlot) {
    engine::LogCapture log(engine::LogLevel::Error);
    // The exception has to be caught inside the worker, since one that escapes a std::thread ends
    // the process.
    Loom::RunAsync([] { throw std::runtime_error("worker boom"); });
    for (int i = 0; i < 2000 && Loom::RunningCount() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(Loom::RunningCount(), 0);
    // The log is read as soon as the count is zero, so the error must be logged before the slot is
    // given back.
    EXPECT_TRUE(log.Contains("worker boom"));

    std::mutex m;
    std::condition_variable cv;
    // Number of passes handed out, guarded by m. A blocked worker waits for a positive value and
    // takes one pass as it leaves.
    int released = 0;
    std::atomic<int> running{0}, peak{0};
    auto blocker = [&] {
        int now = ++running;
        // Raises peak to now without losing a larger value from another thread. With peak 3 and
        // now 5 the exchange stores 5; if another thread stored 6 first, p is reloaded as 6 and
        // the loop ends.
        for (int p = peak.load(); now > p && !peak.compare_exchange_weak(p, now);) {}
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return released > 0; });
        --released;
        --running;
    };
    for (int i = 0; i < Loom::MaxThreads; ++i) Loom::RunAsync(blocker);
    std::atomic<bool> ninthStarted{false};
    // The extra call blocks until a slot is free, so it needs its own thread. Made here, it would
    // wait for passes that this same thread hands out further down.
    std::thread caller([&] {
        Loom::RunAsync(blocker);
        ninthStarted = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(ninthStarted.load());  // waiting for a free slot
    EXPECT_EQ(Loom::RunningCount(), Loom::MaxThreads.load());
    {
        std::lock_guard lock(m);
        // One pass lets exactly one worker finish, which frees the slot the caller is waiting for.
        released = 1;
    }
    // Everyone wakes, but those who find no pass left go back to waiting.
    cv.notify_all();
    caller.join();
    EXPECT_TRUE(ninthStarted.load());
    {
        std::lock_guard lock(m);
        released = 100;
    }
    cv.notify_all();
    // The workers use m, cv and the counters by reference, so they must be done before these
    // locals go out of scope.
    for (int i = 0; i < 2000 && Loom::RunningCount() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(Loom::RunningCount(), 0);
    EXPECT_LE(peak.load(), Loom::MaxThreads.load());
}

}  // namespace
