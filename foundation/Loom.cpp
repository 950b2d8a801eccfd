/*
 * Routes actions to the main thread through a dispatcher component, and to worker threads through
 * a counted set of slots. A queued action goes into the lists of _current, or into the static
 * pending lists until Awake moves them over. Update then drains the lists once a frame. RunAsync
 * takes a slot in _numThreads and RunAction gives it back.
 */
#include "foundation/Loom.h"

#include <chrono>
#include <cmath>
#include <exception>

#include "engine/app/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/MainThread.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace qorvi::Util {
namespace {

// Exceptions end here: one leaving Update would skip the remaining actions, and one leaving a
// worker thread would terminate the process.
void RunLogged(const qorvi::Action& action, const char* what) {
    try {
        action();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("Loom: ") + what + " failed: " + e.what());
    } catch (...) {
        engine::Log::Error(std::string("Loom: ") + what + " failed");
    }
}

}  // namespace

void Loom::Initialize() {
    if (!engine::MainThread::IsMainThread() || !engine::Loop::CurrentOrNull()) return;
    {
        // The lock is dropped before AddComponent because Awake locks the same non-recursive
        // mutex.
        std::lock_guard g(s_lock);
        if (_initialized) return;
    }
    // Awake takes the lock and makes the new component current.
    engine::SceneObject::Create("Loom")->AddComponent<Loom>();
}

void Loom::RequestCreation() {
    // One posted request serves all callers until it runs. The flag is reset before Initialize, so
    // a later call can post again if no dispatcher came of it.
    if (s_creationRequested) return;
    s_creationRequested = true;
    engine::MainThread::Post([] {
        {
            std::lock_guard g(s_lock);
            s_creationRequested = false;
        }
        Initialize();
    });
}

Loom* Loom::Current() {
    Initialize();
    std::lock_guard g(s_lock);
    return _current;
}

void Loom::QueueOnMainThread(qorvi::Action action) { QueueOnMainThread(std::move(action), 0.0); }

void Loom::QueueOnMainThread(qorvi::Action action, double time) {
    Initialize();
    // A NaN due time would never compare as reached and would stay queued for good. A negative
    // time takes the delayed path and is due at once.
    if (time == 0.0 || std::isnan(time)) {
        // Held across the test and the push, so Release cannot clear _current in between.
        std::lock_guard g(s_lock);
        if (_current) {
            std::lock_guard list(_current->_actionsLock);
            _current->_actions.push_back(std::move(action));
        } else {
            s_pendingActions.push_back(std::move(action));
            RequestCreation();
        }
        return;
    }
    // The due time is fixed here: queued at game time 10 with a time of 2.5, the action is due at
    // 12.5 however late the dispatcher is made.
    DelayedQueueItem item{engine::Time::GameTime() + time, std::move(action)};
    std::lock_guard g(s_lock);
    if (_current) {
        std::lock_guard list(_current->_delayedLock);
        _current->_delayed.push_back(std::move(item));
    } else {
        s_pendingDelayed.push_back(std::move(item));
        RequestCreation();
    }
}

std::thread::id Loom::RunAsync(qorvi::Action a) {
    Initialize();
    int n = _numThreads.load();
    for (;;) {
        if (n >= MaxThreads.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            n = _numThreads.load();
            continue;
        }
        // On failure n is reloaded and the limit is tested again. With a limit of 8, two callers
        // that both read 7 cannot both start: one gets the slot, the other sees 8 and waits.
        if (_numThreads.compare_exchange_weak(n, n + 1)) break;  // test and take the slot in one step
    }
    try {
        std::thread([a = std::move(a)] { RunAction(a); }).detach();
    } catch (const std::exception& e) {
        // No worker exists to reach RunAction, so the slot is returned here.
        _numThreads.fetch_sub(1);
        engine::Log::Error(std::string("Loom: cannot start a worker: ") + e.what());
    }
    return {};
}

void Loom::RunAction(const qorvi::Action& action) {
    RunLogged(action, "worker action");
    _numThreads.fetch_sub(1);
}

std::size_t Loom::PendingCount() {
    std::lock_guard g(s_lock);
    return s_pendingActions.size() + s_pendingDelayed.size();
}

void Loom::Awake() {
    std::lock_guard g(s_lock);
    // The switch to this dispatcher and the takeover share one hold of s_lock, so newly queued
    // work cannot get ahead of pending work.
    _current = this;
    _initialized = true;
    {
        std::lock_guard list(_actionsLock);
        for (auto& a : s_pendingActions) _actions.push_back(std::move(a));
    }
    {
        std::lock_guard list(_delayedLock);
        for (auto& d : s_pendingDelayed) _delayed.push_back(std::move(d));
    }
    s_pendingActions.clear();
    s_pendingDelayed.clear();
}

void Loom::Release() {
    std::lock_guard g(s_lock);
    // A dispatcher that is no longer current must not clear its successor. This also makes the
    // second call, from OnDestroy after OnDisable, harmless.
    if (_current == this) {
        _current = nullptr;
        _initialized = false;
    }
}

void Loom::OnDisable() { Release(); }
void Loom::OnDestroy() { Release(); }

void Loom::Update() {
    {
        // The actions run from the swapped-out list without the lock, so they may queue more work
        // themselves; that work waits for the next frame.
        std::lock_guard list(_actionsLock);
        _currentActions.clear();
        std::swap(_currentActions, _actions);
    }
    for (const auto& a : _currentActions) RunLogged(a, "main-thread action");
    _currentActions.clear();

    // Read once, so all entries are measured against the same time.
    const double now = engine::Time::GameTime();
    {
        std::lock_guard list(_delayedLock);
        _currentDelayed.clear();
        std::size_t kept = 0;
        for (std::size_t i = 0; i < _delayed.size(); ++i) {
            if (_delayed[i].Time <= now) _currentDelayed.push_back(std::move(_delayed[i]));
            else _delayed[kept++] = std::move(_delayed[i]);
        }
        _delayed.resize(kept);
    }
    for (const auto& d : _currentDelayed) RunLogged(d.Action, "delayed action");
    _currentDelayed.clear();
}

}  // namespace qorvi::Util
