#pragma once
// A pending piece of work that a routine can wait for: a scene load, an HTTP
// request. The producer sets progress and completes it; `co_await op` in a
// routine resumes on the first frame it is done.
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class AsyncOperation : public std::enable_shared_from_this<AsyncOperation> {
public:
    static std::shared_ptr<AsyncOperation> Create() { return std::make_shared<AsyncOperation>(); }
    virtual ~AsyncOperation() = default;

    // Any thread.
    bool IsDone() const { return done_.load(std::memory_order_acquire); }
    float Progress() const { return progress_.load(std::memory_order_acquire); }
    void SetProgress(float p) { progress_.store(p, std::memory_order_release); }

    // Scene loads hold at progress 0.9 while this is false.
    bool AllowSceneActivation() const { return allow_.load(std::memory_order_acquire); }
    void SetAllowSceneActivation(bool allow) { allow_.store(allow, std::memory_order_release); }

    // Marks done with progress 1 and runs the completion listeners. Call on
    // the main thread (post there first when finishing from a worker).
    void Complete() {
        progress_.store(1.0f, std::memory_order_release);
        done_.store(true, std::memory_order_release);
        auto listeners = std::move(completed_);
        completed_.clear();
        for (auto& l : listeners)
            if (l) l(*this);
    }
    // Main thread. Runs at once when already done.
    void OnCompleted(std::function<void(AsyncOperation&)> listener) {
        if (IsDone()) {
            listener(*this);
            return;
        }
        completed_.push_back(std::move(listener));
    }

private:
    std::atomic<bool> done_{false};
    std::atomic<bool> allow_{true};
    std::atomic<float> progress_{0.0f};
    std::vector<std::function<void(AsyncOperation&)>> completed_;
};

}  // namespace engine
