#pragma once
// Hands work from any thread to the main thread, at once or after a delay
// in game time, and runs short actions on worker threads with at most
// MaxThreads at a time. The dispatcher is a scene component; its object is
// only ever made on the main thread. Work queued from another thread before
// it exists waits in a locked pending list that the dispatcher takes over
// when it is made (its making is requested through engine::MainThread).
//
// Each frame the dispatcher runs every action queued before the frame, then
// every delayed action that is due, each group in queue order. A failing
// action is logged and the others still run; a failing worker action is
// logged and frees its slot.
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/Delegate.h"
#include "foundation/SceneSingleton.h"

namespace qorvi::Util {

class Loom : public qorvi::Common::SceneSingleton<Loom> {
public:
    struct DelayedQueueItem {
        double Time = 0;  // game time at which the action becomes due
        qorvi::Action Action;
        friend bool operator==(const DelayedQueueItem& a, const DelayedQueueItem& b) {
            return a.Time == b.Time && a.Action == b.Action;
        }
    };

    static inline std::atomic<int> MaxThreads{8};

    // The current dispatcher (made first when called on the main thread).
    static Loom* Current();
    // Any thread.
    static void QueueOnMainThread(qorvi::Action action);
    // `time` seconds of game time from now; 0 (or NaN) queues for the next frame.
    static void QueueOnMainThread(qorvi::Action action, double time);
    // Any thread. Blocks (1 ms steps) while MaxThreads actions are running,
    // then starts `a` on a worker thread. The handle is always empty.
    static std::thread::id RunAsync(qorvi::Action a);

    // Worker actions queued or running.
    static int RunningCount() { return _numThreads.load(); }
    // Actions waiting for a dispatcher to be made.
    static std::size_t PendingCount();

protected:
    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;

private:
    static void Initialize();
    static void RunAction(const qorvi::Action& action);
    static void RequestCreation();  // under s_lock
    void Release();

    std::mutex _actionsLock;
    std::vector<qorvi::Action> _actions;
    std::vector<qorvi::Action> _currentActions;
    std::mutex _delayedLock;
    std::vector<DelayedQueueItem> _delayed;
    std::vector<DelayedQueueItem> _currentDelayed;

    // Guards _current, _initialized and the pending lists. Taken before a
    // dispatcher's list lock, never the other way round.
    static inline std::mutex s_lock;
    static inline Loom* _current = nullptr;
    static inline bool _initialized = false;
    static inline std::vector<qorvi::Action> s_pendingActions;
    static inline std::vector<DelayedQueueItem> s_pendingDelayed;
    static inline bool s_creationRequested = false;
    static inline std::atomic<int> _numThreads{0};
};

}  // namespace qorvi::Util
