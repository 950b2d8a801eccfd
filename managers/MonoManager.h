#pragma once
// Long-lived host for code that is not a component: forwards the frame,
// fixed-step and late callbacks to subscribers and runs routines for it
// (StartRoutine on Instance()). Subscribing and unsubscribing are safe from
// any thread; the callbacks themselves run on the main thread. Disabling the
// host drops every subscriber.
//
//   int id = MonoManager::Instance()->OnUpdate.Add([] { ... });
//   MonoManager::Instance()->OnUpdate.Remove(id);
//   MonoManager::Instance()->StartRoutine(LoadSomething());
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/SceneSingleton.h"

namespace qorvi::Manager {

// A subscriber list whose changes swap in a whole new list, so a call in
// progress walks the list as it was when it began.
class MonoEvent {
public:
    using Callback = std::function<void()>;

    // Any thread. The id removes the subscriber again.
    int Add(Callback callback);
    void Remove(int id);
    void Clear();
    int Count() const;
    // Main thread: calls the subscribers of the current list in order.
    void Invoke() const;

private:
    struct Entry {
        int id;
        std::shared_ptr<const Callback> callback;
    };
    using List = std::vector<Entry>;
    std::shared_ptr<const List> Snapshot() const;

    mutable std::mutex mutex_;
    std::shared_ptr<const List> list_ = std::make_shared<List>();
    std::atomic<int> lastId_{0};
};

class MonoManager : public qorvi::Common::SceneSingleton<MonoManager> {
public:
    MonoEvent OnUpdate;
    MonoEvent OnFixUpdate;
    MonoEvent OnLateUpdate;

    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void OnDisable() override;
};

}  // namespace qorvi::Manager
