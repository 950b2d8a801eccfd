#pragma once
// The frame loop and the world it drives: scenes, components, routines,
// timers and time. One loop is current at a time (the newest alive one);
// SceneObject::Create, SceneManager, Timers and Time all act on it.
//
//   engine::Loop loop(engine::ManualClock{});   // tests: deterministic frames
//   loop.Step(0.35f);                           // exactly one frame of 0.35 s
//
// One frame (Step): time advances -> MainThread::Drain -> pending scene loads
// -> BeginFrame hooks -> Start of components added before this frame ->
// fixed steps (FixedUpdate, NextFixedStep routines, AfterFixedStep hooks) ->
// Update -> timers and Invoke -> routines (frame, seconds, predicate, async
// waits) -> AfterUpdate hooks (tweens) -> LateUpdate -> AfterLateUpdate and
// Render hooks -> EndOfFrame routines and hooks -> deferred destroys.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <map>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Timers.h"

namespace engine {

class Object;
class Component;
class Scene;

class Loop {
public:
    explicit Loop(std::unique_ptr<Clock> clock = std::make_unique<SteadyClock>());
    template <class C>
        requires std::is_base_of_v<Clock, C>
    explicit Loop(C clock) : Loop(std::unique_ptr<Clock>(std::make_unique<C>(std::move(clock)))) {}
    // Destroys every scene (OnDisable/OnDestroy run), routines and timers.
    ~Loop();
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;

    // The current loop; creates a process-wide one on a steady clock if none exists.
    static Loop& Current();
    static Loop* CurrentOrNull();

    // One frame of `dt` seconds (unscaled). A ManualClock advances by dt too.
    void Step(float dt);
    // Frames in real time at Time::TargetFrameRate() until Quit(); long
    // frames count at most maximumDeltaTime (1/3 s) of game time.
    void Run();
    // Real-time frames until `done` is true (true) or `timeoutSeconds` of clock time pass (false).
    bool RunUntil(const std::function<bool()>& done, double timeoutSeconds);
    // Steps frames of `dt` until `done` is true; returns frames stepped, or -1 after maxFrames.
    int StepUntil(const std::function<bool()>& done, float dt, int maxFrames);
    // Steps frames of `dt` until `seconds` of unscaled time have passed; returns frames stepped.
    int StepFor(double seconds, float dt = 1.0f / 30.0f);
    // Tests against real sockets: frames of `dt` with a 1 ms pause between them, so
    // other threads make progress, until `done` (true) or `realSeconds` of wall time (false).
    bool StepUntilReal(const std::function<bool()>& done, float dt, double realSeconds);
    // The same pacing for `seconds` of game time.
    void StepForReal(double seconds, float dt);

    // Asks Run to end after this frame; sends OnApplicationQuit and Quitting once.
    void Quit();
    bool QuitRequested() const { return quitRequested_; }
    // Host notices, passed to every awoken component on an active object.
    void SendApplicationPause(bool paused);
    void SendApplicationFocus(bool focused);

    Clock& GetClock() { return *clock_; }
    bool InFrame() const { return stepping_; }
    float MaximumDeltaTime() const { return maximumDeltaTime_; }
    void SetMaximumDeltaTime(float seconds) { maximumDeltaTime_ = seconds; }

    // Hooks for subsystems that are not components (input, tweens, UI events, renderer).
    Event<>& BeginFrame() { return beginFrame_; }
    Event<>& AfterFixedStep() { return afterFixedStep_; }
    Event<>& AfterUpdate() { return afterUpdate_; }
    Event<>& AfterLateUpdate() { return afterLateUpdate_; }
    Event<>& Render() { return render_; }
    Event<>& EndOfFrame() { return endOfFrame_; }
    // Once, when Quit() is called (the application-quit notice).
    Event<>& Quitting() { return quitting_; }

    // One T per loop, made on first use as T(Loop&) and destroyed with the loop
    // (after its scenes). For per-loop managers: tweens, UI events, timer lists.
    template <class T>
    T& Service() {
        auto& slot = services_[std::type_index(typeid(T))];
        if (!slot) slot = std::make_shared<T>(*this);
        return *static_cast<T*>(slot.get());
    }

    // Every live component that is a T (subclasses included, inactive ones too),
    // kept as components are added and destroyed: what per-frame hooks and
    // renderers walk instead of the scene. Slots of destroyed components read
    // nullptr until the lists are compacted (at a frame's end, once enough
    // of them are holes). At most kMaxTracked types.
    template <class T>
    const std::vector<Component*>& Tracked() {
        static const auto isA = +[](const Component* c) { return c->Class().template Is<T>(c); };
        return TrackedBy(isA);
    }
    // The same components in scene order (scenes, then objects depth-first,
    // parents first, then component order), as a whole-scene search lists them;
    // re-sorted only when objects or components were added, removed or moved.
    template <class T>
    const std::vector<Component*>& TrackedInSceneOrder() {
        static const auto isA = +[](const Component* c) { return c->Class().template Is<T>(c); };
        return TrackedInSceneOrderBy(isA);
    }
    static constexpr int kMaxTracked = 6;

    // Live components (for diagnostics and tests).
    int ComponentCount() const;
    int RoutineCount() const;

    // Keeps memory of destroyed objects alive until the current traversal ends.
    class Guard {
    public:
        explicit Guard(Loop& loop) : loop_(loop) { ++loop_.guardDepth_; }
        ~Guard();
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        Loop& loop_;
    };

private:
    friend class Object;
    friend class Component;
    friend class SceneObject;
    friend class Scene;
    friend class SceneManager;
    friend class Time;
    friend class Timers;
    friend class Routines;
    friend class RoutineHandle;
    friend class WaitAwaiter;

    struct TimerEntry {
        std::uint64_t id = 0;
        double due = 0;
        double period = 0;  // 0: once
        TimeKind kind = TimeKind::Game;
        Handle<Object> owner;
        bool hasOwner = false;
        std::string name;
        std::function<void()> action;
        std::uint64_t serial = 0;
        bool cancelled = false;
    };
    struct PendingDestroy {
        Handle<Object> object;
        double due = 0;
    };
    struct PendingLoad {
        std::string name;
        LoadSceneMode mode;
        std::shared_ptr<AsyncOperation> op;
        bool unload = false;
    };

    void StepFrame(float dt, bool fromRun);
    // Sleeps until `due` advanced by one frame of `fps`.
    void PaceFrame(double& due, int fps);
    void PublishTime();
    void RunStarts();
    void RunFixedSteps();
    void ResumeRoutines(detail::WaitKind phase);
    void RunTimers();
    void RunPendingDestroys();
    void ProcessPendingLoads();
    void Bury(std::unique_ptr<Object> object);
    void FreeGraveyard();
    void Register(Component* c);
    void Unregister(Component* c);
    void CompactComponents();
    template <class F>
    void ForEachLive(int phase, F&& f);
    using IsA = bool (*)(const Component*);
    struct TrackedList {
        IsA isA = nullptr;
        std::vector<Component*> members;  // registration order; nullptr for the destroyed
        std::vector<Component*> ordered;  // scene order
        std::uint64_t orderedAt = 0;      // SceneObject::StructureVersion() it was sorted at
        std::size_t orderedScenes = 0;
    };
    const std::vector<Component*>& TrackedBy(IsA isA);
    const std::vector<Component*>& TrackedInSceneOrderBy(IsA isA);
    TrackedList* FindTracked(IsA isA);

    RoutineHandle StartRoutine(Routine routine, Object* owner);
    void Resume(const std::shared_ptr<detail::RoutineSlot>& slot);
    void StopRoutinesOf(const Object* owner);
    TimerId AddTimer(double delay, double period, std::function<void()> action, TimeKind kind, Object* owner,
                     std::string name);
    double Now(TimeKind kind) const { return kind == TimeKind::Game ? gameTime_ : unscaledTime_; }

    Scene* DontDestroyScene();
    void DestroyAllScenes();

    std::unique_ptr<Clock> clock_;
    Loop* previous_ = nullptr;
    double clockStart_ = 0;

    // Time.
    std::int64_t frameCount_ = 0;
    double gameTime_ = 0;
    float deltaTime_ = 0;
    double unscaledTime_ = 0;
    float unscaledDeltaTime_ = 0;
    double realtime_ = 0;
    float timeScale_ = 1;
    float fixedDeltaTime_ = 0.02f;
    double fixedTime_ = 0;
    double fixedAccumulator_ = 0;
    std::uint64_t fixedSteps_ = 0;
    int targetFrameRate_ = 30;
    float maximumDeltaTime_ = 1.0f / 3.0f;
    bool inFixed_ = false;

    bool stepping_ = false;
    int guardDepth_ = 0;
    bool quitRequested_ = false;
    bool quitSent_ = false;
    std::uint64_t serial_ = 1;

    std::vector<Component*> components_;   // registry; slots cleared on destroy, compacted at frame end
    // The registry's components whose class overrides FixedUpdate, Update,
    // LateUpdate (in that order), kept in registration order like the registry.
    std::vector<Component*> phases_[3];
    std::vector<TrackedList> tracked_;
    std::size_t holes_ = 0;  // components unregistered since the lists were last compacted
    std::vector<Handle<Component>> pendingStart_;
    std::vector<Handle<Component>> parkedStart_;  // not started, waiting to be enabled
    bool startWoken_ = false;                     // a parked component was enabled
    std::vector<std::shared_ptr<detail::RoutineSlot>> routines_;
    std::vector<TimerEntry> timers_;
    std::uint64_t lastTimerId_ = 0;
    std::vector<PendingDestroy> pendingDestroy_;
    std::vector<std::unique_ptr<Object>> graveyard_;
    std::vector<PendingLoad> pendingLoads_;

    std::vector<std::unique_ptr<Scene>> scenes_;
    Scene* activeScene_ = nullptr;
    Scene* dontDestroyScene_ = nullptr;
    Event<Scene*, LoadSceneMode> sceneLoaded_;
    Event<Scene*> sceneUnloaded_;

    std::map<std::type_index, std::shared_ptr<void>> services_;
    Event<> beginFrame_, afterFixedStep_, afterUpdate_, afterLateUpdate_, render_, endOfFrame_, quitting_;
};

}  // namespace engine
