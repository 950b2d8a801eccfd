/*
 * Hands work from other threads to the main thread through one process-wide queue; its mutex also
 * guards the main thread's id. Posters append under the lock, and the frame loop swaps the whole
 * queue out and runs it unlocked, in posting order, so an action may post again without deadlock.
 */
#include "engine/core/MainThread.h"

#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "engine/app/Log.h"

namespace engine {
namespace {

struct Queue {
    std::mutex mutex;
    std::deque<MainThread::Action> actions;
    // Until BindToCurrentThread runs, this is the thread that first touched the queue.
    std::thread::id mainId = std::this_thread::get_id();
};

Queue& Q() {
    // Never deleted, so a thread or static destructor that posts during process exit still finds
    // the queue.
    static Queue* q = new Queue();
    return *q;
}

}  // namespace

void MainThread::Post(Action action) {
    if (!action) return;
    auto& q = Q();
    std::lock_guard lock(q.mutex);
    q.actions.push_back(std::move(action));
}

void MainThread::BindToCurrentThread() {
    auto& q = Q();
    std::lock_guard lock(q.mutex);
    q.mainId = std::this_thread::get_id();
}

bool MainThread::IsMainThread() {
    auto& q = Q();
    std::lock_guard lock(q.mutex);
    return q.mainId == std::this_thread::get_id();
}

int MainThread::Drain() {
    std::deque<Action> batch;
    {
        auto& q = Q();
        std::lock_guard lock(q.mutex);
        batch.swap(q.actions);
    }
    int ran = 0;
    for (auto& action : batch) {
        try {
            action();
        } catch (const std::exception& e) {
            Log::Error(std::string("main thread: posted action failed: ") + e.what());
        } catch (...) {
            Log::Error("main thread: posted action failed");
        }
        // Actions that threw are counted too.
        ++ran;
    }
    return ran;
}

int MainThread::Clear() {
    std::deque<Action> dropped;
    {
        auto& q = Q();
        std::lock_guard lock(q.mutex);
        dropped.swap(q.actions);
    }
    return static_cast<int>(dropped.size());  // destroyed outside the lock
}

int MainThread::Pending() {
    auto& q = Q();
    std::lock_guard lock(q.mutex);
    return static_cast<int>(q.actions.size());
}

}  // namespace engine
