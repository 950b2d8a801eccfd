/*
 * Runs the frame cycle and what hangs on it: component callbacks, timers, coroutines, scene
 * teardown and deferred destruction. StepFrame is the core; the Run and Step variants differ in
 * where the frame time comes from and when they stop. Callbacks may add or remove entries while a
 * list is being walked, so walks go by index, removals leave marks or null slots, and the lists
 * are tidied at the end of the frame. A Guard holds back the freeing of buried objects until the
 * outermost one closes. Time reads atomics that PublishTime fills from the loop.
 */
#include "engine/core/Loop.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <atomic>
#include <exception>
#include <string>

#include "engine/app/Log.h"
#include "engine/core/Component.h"
#include "engine/core/MainThread.h"
#include "engine/core/SafeCall.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

// The loop that Time, Timers and Routines act on: the newest one, or the one being stepped. Older
// loops are chained through previous_.
Loop* g_current = nullptr;

// These index kPhaseHooks, phases_ and a component's phaseIndex_, so the numbers and the order of
// the hooks must agree.
constexpr int kFixedPhase = 0, kUpdatePhase = 1, kLatePhase = 2;
constexpr ComponentHook kPhaseHooks[3] = {kHookFixedUpdate, kHookUpdate, kHookLateUpdate};

// Snapshot of the current loop's time, readable from any thread.
struct TimeSnapshot {
    std::atomic<std::int64_t> frameCount{0};
    std::atomic<double> gameTime{0};
    std::atomic<float> deltaTime{0};
    std::atomic<double> unscaledTime{0};
    std::atomic<float> unscaledDeltaTime{0};
    std::atomic<double> realtime{0};
    std::atomic<float> timeScale{1};
    std::atomic<float> fixedDeltaTime{0.02f};
    std::atomic<double> fixedTime{0};
    std::atomic<int> targetFrameRate{30};
    std::atomic<bool> inFixed{false};
};
// Each value is atomic by itself, not the group: another thread reading during PublishTime can see
// a new frame count beside an old delta.
TimeSnapshot g_time;

}  // namespace

// ---------------------------------------------------------------- Loop

Loop::Loop(std::unique_ptr<Clock> clock) : clock_(std::move(clock)) {
    if (!clock_) clock_ = std::make_unique<SteadyClock>();
    // Realtime is measured from here, whatever origin the clock itself uses.
    clockStart_ = clock_->Now();
    previous_ = g_current;
    g_current = this;
    MainThread::BindToCurrentThread();
    auto scene = std::make_unique<Scene>("Main");
    activeScene_ = scene.get();
    scenes_.push_back(std::move(scene));
    PublishTime();
}

Loop::~Loop() {
    {
        // Objects buried in this block keep their memory until it closes, so coroutine frames and
        // timer actions torn down after the scenes can still refer to them.
        Guard guard(*this);
        DestroyAllScenes();
        for (auto& slot : routines_) {
            slot->stopped = true;
            if (slot->top) slot->top.destroy();
            slot->top = {};
        }
        routines_.clear();
        timers_.clear();
        // Moved to a local first, so a service destructor that comes back to the loop does not
        // meet the container halfway through clearing.
        auto services = std::move(services_);
        services.clear();
    }
    if (int dropped = MainThread::Clear(); dropped > 0)
        Log::Debug("loop: dropped " + std::to_string(dropped) + " posted actions at shutdown");
    FreeGraveyard();
    if (g_current == this) {
        g_current = previous_;
    } else {
        // A loop destroyed out of order is unlinked, so no later loop restores a dangling pointer.
        // With A, B and C created in turn, destroying B makes C's previous_ point to A.
        for (Loop* l = g_current; l; l = l->previous_)
            if (l->previous_ == this) l->previous_ = previous_;
    }
    // The snapshot is shared by all loops, so the surviving one must write its own values over
    // those of the dead one.
    if (g_current) g_current->PublishTime();
}

Loop& Loop::Current() {
    // The constructor stores the new loop in g_current, so the pointer is not kept here.
    if (!g_current) new Loop();  // process-wide loop; never freed
    return *g_current;
}

Loop* Loop::CurrentOrNull() { return g_current; }

Loop::Guard::~Guard() {
    // Guards nest; only the outermost one frees, when no guarded code further up the stack can
    // still be using a buried object.
    if (--loop_.guardDepth_ == 0) loop_.FreeGraveyard();
}

void Loop::PublishTime() {
    g_time.frameCount.store(frameCount_);
    g_time.gameTime.store(gameTime_);
    g_time.deltaTime.store(deltaTime_);
    g_time.unscaledTime.store(unscaledTime_);
    g_time.unscaledDeltaTime.store(unscaledDeltaTime_);
    g_time.realtime.store(realtime_);
    g_time.timeScale.store(timeScale_);
    g_time.fixedDeltaTime.store(fixedDeltaTime_);
    g_time.fixedTime.store(fixedTime_);
    g_time.targetFrameRate.store(targetFrameRate_);
    g_time.inFixed.store(inFixed_);
}

void Loop::Step(float dt) { StepFrame(dt, false); }

void Loop::StepFrame(float dt, bool fromRun) {
    // A nested frame would compact lists and erase timers and routines that the outer frame is
    // still walking.
    if (stepping_) {
        Log::Error("loop: Step called from inside a frame; ignored");
        return;
    }
    // Written as a negation so that NaN becomes 0 as well as negative values.
    if (!(dt >= 0)) dt = 0;
    Loop* saved = g_current;
    // Callbacks reach the loop through Current, so the stepping loop has to be the current one for
    // the length of the frame.
    g_current = this;
    stepping_ = true;
    {
        Guard guard(*this);
        // A manual step tells the clock how far to move before realtime_ is read from it; under
        // Run, dt was already measured on that clock.
        if (!fromRun) clock_->OnStep(dt);
        ++frameCount_;
        unscaledDeltaTime_ = dt;
        unscaledTime_ += dt;
        // With dt 0.02 and a time scale of 0.5, game time moves by 0.01 and unscaled time by 0.02.
        deltaTime_ = dt * timeScale_;
        gameTime_ += deltaTime_;
        realtime_ = clock_->Now() - clockStart_;
        PublishTime();

        // The order from here on is what callbacks rely on: starts before fixed steps, those
        // before Update, then timers and waiting routines, then LateUpdate and rendering.
        MainThread::Drain();
        ProcessPendingLoads();
        beginFrame_.Invoke();
        RunStarts();
        RunFixedSteps();
        ForEachLive(kUpdatePhase, [](Component* c) { SafeCall(c, "Update", [&] { c->Update(); }); });
        RunTimers();
        ResumeRoutines(detail::WaitKind::NextFrame);
        afterUpdate_.Invoke();
        ForEachLive(kLatePhase, [](Component* c) { SafeCall(c, "LateUpdate", [&] { c->LateUpdate(); }); });
        afterLateUpdate_.Invoke();
        render_.Invoke();
        ResumeRoutines(detail::WaitKind::EndOfFrame);
        endOfFrame_.Invoke();
        // Destruction waits until the frame's callbacks are over and comes before compaction, so
        // slots it empties can be reclaimed in the same frame.
        RunPendingDestroys();
        CompactComponents();
        // A finished slot can still be running when its coroutine is further up the call stack; it
        // is kept for a later frame.
        std::erase_if(routines_, [](const auto& s) { return s->Finished() && !s->running; });
        std::erase_if(timers_, [](const TimerEntry& t) { return t.cancelled; });
    }
    stepping_ = false;
    g_current = saved ? saved : this;
}

// Calls f on the started, active and enabled components of one phase, in registration order. A
// component destroyed during the pass leaves a null slot, so the others keep their positions.
template <class F>
void Loop::ForEachLive(int phase, F&& f) {
    // Components added during the pass are not visited (they have not started).
    auto& list = phases_[phase];
    const std::size_t n = list.size();
    // Components of thousands of objects are spread over the heap: fetch the
    // memory of the next ones (the component, then its object) early.
    constexpr std::size_t kAhead = 4;
    for (std::size_t i = 0; i < n && i < list.size(); ++i) {
        // Slot i + 8 is fetched first; once it is only 4 ahead, its owner_ can be read with less
        // waiting on memory.
        if (i + 2 * kAhead < list.size()) __builtin_prefetch(list[i + 2 * kAhead]);
        if (i + kAhead < list.size())
            if (const Component* next = list[i + kAhead]) __builtin_prefetch(next->owner_);
        Component* c = list[i];
        // Tested at the moment of the visit, so a component disabled by an earlier one in this
        // pass is skipped.
        if (!c || !c->started_ || !c->IsActiveAndEnabled()) continue;
        f(c);
    }
}

void Loop::RunStarts() {
    // Components waiting to be enabled are parked and come back only after an enable,
    // so a frame with nothing to start costs nothing.
    if (startWoken_) {
        // Cleared before any Start runs, so an enable made inside a Start is kept for the next
        // frame.
        startWoken_ = false;
        std::vector<Handle<Component>> all;
        all.reserve(parkedStart_.size() + pendingStart_.size());
        for (auto& h : parkedStart_)
            if (Component* c = h.Get()) {
                c->startParked_ = false;
                all.push_back(h);
            }
        parkedStart_.clear();
        // Woken components go ahead of the newly registered ones.
        for (auto& h : pendingStart_) all.push_back(h);
        pendingStart_.swap(all);
    }
    if (pendingStart_.empty()) return;
    std::vector<Handle<Component>> batch;
    // Start may create components, which are pushed to pendingStart_; taking the batch out first
    // keeps this walk valid.
    batch.swap(pendingStart_);
    for (auto& h : batch) {
        Component* c = h.Get();
        if (!c || c->started_) continue;
        if (!c->IsActiveAndEnabled()) {
            c->startParked_ = true;  // DoEnable wakes the parked list
            parkedStart_.push_back(h);
            continue;
        }
        if (c->startFrame_ > frameCount_) {
            pendingStart_.push_back(h);  // its frame has not come
            continue;
        }
        // Starts run ahead of the frame's fixed steps and Update, so a component marked here takes
        // part in both this frame.
        c->started_ = true;
        SafeCall(c, "Start", [&] { c->Start(); });
    }
}

// Turns variable frame time into equal steps and carries the rest over. With a step of 0.02 and a
// delta of 0.05, two steps run and 0.01 is left; the same delta next frame makes 0.06 and runs
// three.
void Loop::RunFixedSteps() {
    fixedAccumulator_ += deltaTime_;
    int steps = 0;
    const double step = fixedDeltaTime_ > 0 ? fixedDeltaTime_ : 0.02;
    // The tolerance lets a step run when rounding leaves the sum just short of it. The cap bounds
    // the work of a single frame.
    while (fixedAccumulator_ + 1e-7 >= step && steps < 100000) {
        fixedAccumulator_ -= step;
        fixedTime_ += step;
        ++steps;
        // Published before the callbacks, so Time::DeltaTime returns the fixed step inside
        // FixedUpdate.
        inFixed_ = true;
        PublishTime();
        ForEachLive(kFixedPhase, [](Component* c) { SafeCall(c, "FixedUpdate", [&] { c->FixedUpdate(); }); });
        // Raised before routines resume, so one that began a fixed-step wait during this
        // FixedUpdate continues now, not a step later.
        ++fixedSteps_;
        ResumeRoutines(detail::WaitKind::FixedStep);
        afterFixedStep_.Invoke();
        inFixed_ = false;
        PublishTime();
    }
    // The tolerance above can take the remainder slightly below zero.
    if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;
}

void Loop::PaceFrame(double& due, int fps) {
    // Against a running deadline, not "a frame minus this frame's time": a
    // sleep that overshoots is made up by the next frames, so the rate holds
    // on a loaded machine. More than a frame behind starts afresh instead of
    // rushing frames out.
    const double period = 1.0 / fps;
    // At 10 fps, due goes from 1.0 to 1.1. A frame ending at 1.13 does not sleep, and the next,
    // due at 1.2 and ending at 1.16, sleeps 0.04. Had the first ended at 1.25, due would be reset
    // to 1.25.
    due += period;
    const double now = clock_->Now();
    if (due < now - period)
        due = now;
    else if (due > now)
        clock_->SleepFor(due - now);
}

void Loop::Run() {
    double last = clock_->Now();
    double due = last;
    while (!quitRequested_) {
        // Read again each frame, so a new target rate takes effect without leaving Run.
        int fps = targetFrameRate_ > 0 ? targetFrameRate_ : 30;
        double frameStart = clock_->Now();
        double dt = frameStart - last;
        last = frameStart;
        // After a stall the game falls behind real time instead of leaping ahead in one large
        // step.
        if (dt > maximumDeltaTime_) dt = maximumDeltaTime_;
        StepFrame(static_cast<float>(dt), true);
        PaceFrame(due, fps);
    }
}

// Steps in real time until done holds or the timeout passes. The condition is tested first, so
// success at the deadline still counts, and an empty done simply runs out the time. A timeout of 0
// runs no frame.
bool Loop::RunUntil(const std::function<bool()>& done, double timeoutSeconds) {
    const double start = clock_->Now();
    double last = start;
    double due = start;
    while (true) {
        if (done && done()) return true;
        double frameStart = clock_->Now();
        if (frameStart - start >= timeoutSeconds) return false;
        int fps = targetFrameRate_ > 0 ? targetFrameRate_ : 30;
        double dt = frameStart - last;
        last = frameStart;
        if (dt > maximumDeltaTime_) dt = maximumDeltaTime_;
        StepFrame(static_cast<float>(dt), true);
        PaceFrame(due, fps);
    }
}

// Returns how many frames were stepped before done held, 0 if it held at the start, or -1. The
// test after the loop covers the last frame: with maxFrames 3 and done true after the third, the
// result is 3.
int Loop::StepUntil(const std::function<bool()>& done, float dt, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done && done()) return i;
        Step(dt);
    }
    return done && done() ? maxFrames : -1;
}

// The limit is measured on the system's steady clock, not clock_, so it holds even when the loop's
// clock is not real time. done must hold a function, since it is called without a check.
bool Loop::StepUntilReal(const std::function<bool()>& done, float dt, double realSeconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        Step(dt);
        // Gives other threads time to make progress on whatever done is waiting for.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void Loop::StepForReal(double seconds, float dt) {
    // Counts simulated time, not the time slept, so dt must be positive. The small margin avoids
    // an extra frame from rounding.
    for (double t = 0; t < seconds - 1e-9; t += dt) {
        Step(dt);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int Loop::StepFor(double seconds, float dt) {
    // A zero, negative or NaN step would never reach the end time.
    if (!(dt > 0)) dt = 1.0f / 30.0f;
    int frames = 0;
    // Measured in unscaled time, so a time scale of 0 does not stall it. StepFor(0.1, 0.03) runs 4
    // frames, covering 0.12 seconds.
    const double end = unscaledTime_ + seconds - 1e-9;
    while (unscaledTime_ < end) {
        Step(dt);
        ++frames;
    }
    return frames;
}

void Loop::Quit() {
    quitRequested_ = true;
    if (quitSent_) return;
    // Set before the callbacks, so a Quit called from OnApplicationQuit returns at once and nobody
    // is told twice.
    quitSent_ = true;
    Guard guard(*this);
    for (std::size_t i = 0; i < components_.size(); ++i)
        if (Component* c = components_[i]; c && c->awoken_)
            SafeCall(c, "OnApplicationQuit", [&] { c->OnApplicationQuit(); });
    quitting_.Invoke();
}

// The owner must be active, but the component's own enabled state is not asked, so a disabled
// component on an active object is told as well.
void Loop::SendApplicationPause(bool paused) {
    Guard guard(*this);
    for (std::size_t i = 0; i < components_.size(); ++i)
        if (Component* c = components_[i]; c && c->awoken_ && c->owner_ && c->owner_->ActiveInHierarchy())
            SafeCall(c, "OnApplicationPause", [&] { c->OnApplicationPause(paused); });
}

void Loop::SendApplicationFocus(bool focused) {
    Guard guard(*this);
    for (std::size_t i = 0; i < components_.size(); ++i)
        if (Component* c = components_[i]; c && c->awoken_ && c->owner_ && c->owner_->ActiveInHierarchy())
            SafeCall(c, "OnApplicationFocus", [&] { c->OnApplicationFocus(focused); });
}

int Loop::ComponentCount() const {
    return static_cast<int>(std::count_if(components_.begin(), components_.end(), [](auto* c) { return c != nullptr; }));
}

int Loop::RoutineCount() const {
    return static_cast<int>(
        std::count_if(routines_.begin(), routines_.end(), [](const auto& s) { return !s->Finished(); }));
}

void Loop::Register(Component* c) {
    // The stored position lets Unregister clear the slot without a search.
    c->registryIndex_ = components_.size();
    components_.push_back(c);
    c->class_ = &ComponentClass::OfInstance(*c);
    // A component enters only the phase lists whose hook its class has, so one without Update adds
    // nothing to the update pass.
    for (int p = 0; p < 3; ++p)
        if (c->class_->Has(kPhaseHooks[p])) {
            c->phaseIndex_[p] = phases_[p].size();
            phases_[p].push_back(c);
        }
    c->trackedMask_ = 0;
    for (std::size_t t = 0; t < tracked_.size(); ++t)
        if (tracked_[t].isA(c)) {
            c->trackedMask_ |= static_cast<std::uint8_t>(1u << t);
            c->trackedIndex_[t] = static_cast<std::uint32_t>(tracked_[t].members.size());
            tracked_[t].members.push_back(c);
        }
    // A component registered between frames 5 and 6 starts in frame 6; one registered during frame
    // 6 waits for frame 7.
    c->startFrame_ = frameCount_ + 1;
    pendingStart_.push_back(Handle<Component>(c));
}

// Empties the component's slots instead of erasing them: a pass may be walking these lists, and
// the other components' stored positions must stay right.
void Loop::Unregister(Component* c) {
    const std::size_t i = c->registryIndex_;
    if (i < components_.size() && components_[i] == c) components_[i] = nullptr;
    ++holes_;
    for (int p = 0; p < 3; ++p) {
        auto& list = phases_[p];
        const std::size_t at = c->phaseIndex_[p];
        if (at < list.size() && list[at] == c) list[at] = nullptr;
    }
    for (std::size_t t = 0; t < tracked_.size(); ++t) {
        if (!(c->trackedMask_ & (1u << t))) continue;
        auto& list = tracked_[t].members;
        const std::size_t at = c->trackedIndex_[t];
        if (at < list.size() && list[at] == c) list[at] = nullptr;
        tracked_[t].orderedAt = 0;  // the scene-ordered copy is made again
    }
    c->trackedMask_ = 0;
}

// With 10 holes, 100 components are compacted (160 is not below 100) but 1000 are not. From 256
// holes on it runs whatever the size. It must not run while a list is being walked.
void Loop::CompactComponents() {
    // Amortised: a few holes a frame (readers skip nullptr) do not cost a pass over every list.
    if (holes_ == 0 || (holes_ < 256 && holes_ * 16 < components_.size())) return;
    holes_ = 0;
    std::size_t out = 0;
    for (std::size_t i = 0; i < components_.size(); ++i)
        if (Component* c = components_[i]) {
            // The stored position has to move with the component, or Unregister would miss the
            // slot and leave a dangling pointer in it.
            c->registryIndex_ = out;
            components_[out++] = c;
        }
    components_.resize(out);
    for (int p = 0; p < 3; ++p) {
        auto& list = phases_[p];
        std::size_t kept = 0;
        for (std::size_t i = 0; i < list.size(); ++i)
            if (Component* c = list[i]) {
                c->phaseIndex_[p] = kept;
                list[kept++] = c;
            }
        list.resize(kept);
    }
    for (std::size_t t = 0; t < tracked_.size(); ++t) {
        auto& list = tracked_[t].members;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < list.size(); ++i)
            if (Component* c = list[i]) {
                c->trackedIndex_[t] = static_cast<std::uint32_t>(kept);
                list[kept++] = c;
            }
        list.resize(kept);
    }
}

Loop::TrackedList* Loop::FindTracked(IsA isA) {
    for (auto& t : tracked_)
        if (t.isA == isA) return &t;
    // A component records its lists as bits in a one-byte mask, so the limit cannot go above 8
    // without widening trackedMask_.
    if (tracked_.size() >= static_cast<std::size_t>(kMaxTracked)) {
        Log::Error("loop: more than " + std::to_string(kMaxTracked) + " tracked component types");
        return nullptr;
    }
    const std::size_t index = tracked_.size();
    TrackedList& list = tracked_.emplace_back();
    list.isA = isA;
    // The first request for a type picks up components that already exist; Register adds the later
    // ones.
    for (Component* c : components_)
        if (c && isA(c)) {
            c->trackedMask_ |= static_cast<std::uint8_t>(1u << index);
            c->trackedIndex_[index] = static_cast<std::uint32_t>(list.members.size());
            list.members.push_back(c);
        }
    return &list;
}

// The list can hold nullptr until the next compaction, so callers must skip empty slots.
const std::vector<Component*>& Loop::TrackedBy(IsA isA) {
    static const std::vector<Component*> none;
    TrackedList* t = FindTracked(isA);
    return t ? t->members : none;
}

const std::vector<Component*>& Loop::TrackedInSceneOrderBy(IsA isA) {
    static const std::vector<Component*> none;
    TrackedList* t = FindTracked(isA);
    if (!t) return none;
    // Loaded scenes in order, by identity: loads and unloads re-sort too.
    std::size_t scenes = scenes_.size();
    // Multiplying before each addition makes the order of the scenes count, not just which ones
    // there are.
    for (auto& s : scenes_) scenes = scenes * 31 + reinterpret_cast<std::uintptr_t>(s.get()) + (s->IsLoaded() ? 1 : 0);
    if (t->orderedAt == SceneObject::StructureVersion() && t->orderedScenes == scenes) return t->ordered;
    t->ordered.clear();
    // One walk over the objects, only after the structure changed.
    auto visit = [&](auto& self, SceneObject* o) -> void {
        // Returning here leaves out the whole subtree, not just this object.
        if (!o->IsAlive() || o->destroying_) return;
        // The list's position in tracked_ is its bit in trackedMask_, so the walk tests a bit
        // instead of calling isA again.
        for (auto& c : o->components_)
            if (c && !c->destroying_ && (c->trackedMask_ & (1u << (t - tracked_.data())))) t->ordered.push_back(c.get());
        for (auto& child : o->children_) self(self, child.get());
    };
    for (auto& s : scenes_)
        if (s->IsLoaded())
            for (auto& root : s->roots_) visit(visit, root.get());
    t->orderedAt = SceneObject::StructureVersion();
    t->orderedScenes = scenes;
    return t->ordered;
}

// Takes ownership of a destroyed object. Without a guard it is freed before this returns.
void Loop::Bury(std::unique_ptr<Object> object) {
    graveyard_.push_back(std::move(object));
    if (guardDepth_ == 0) FreeGraveyard();
}

void Loop::FreeGraveyard() {
    while (!graveyard_.empty()) {
        // Emptying a local list keeps graveyard_ usable for destructors that bury more; the loop
        // then goes round again for those.
        auto dead = std::move(graveyard_);
        graveyard_.clear();
        dead.clear();  // destructors may bury more
    }
}

void Loop::RunPendingDestroys() {
    if (pendingDestroy_.empty()) return;
    std::vector<PendingDestroy> due;
    std::vector<PendingDestroy> later;
    // Split before anything is destroyed, because DestroyNow may lead to new Destroy calls that
    // push to pendingDestroy_. Those wait for the next frame.
    for (auto& p : pendingDestroy_) (p.due <= gameTime_ ? due : later).push_back(p);
    pendingDestroy_ = std::move(later);
    for (auto& p : due)
        if (Object* o = p.object.Get()) o->DestroyNow();
}

// ---------------------------------------------------------------- timers

TimerId Loop::AddTimer(double delay, double period, std::function<void()> action, TimeKind kind, Object* owner,
                       std::string name) {
    TimerEntry t;
    t.id = ++lastTimerId_;
    t.due = Now(kind) + std::max(0.0, delay);
    t.period = period > 0 ? period : 0;
    t.kind = kind;
    // Kept apart from the handle, which reads as empty both for no owner and for an owner that has
    // died.
    t.hasOwner = owner != nullptr;
    t.owner = owner ? Handle<Object>(owner) : Handle<Object>();
    t.name = std::move(name);
    t.action = std::move(action);
    t.serial = serial_;
    timers_.push_back(std::move(t));
    return TimerId{lastTimerId_};
}

void Loop::RunTimers() {
    // Two increments separate old entries from new ones. From serial 10, the pass is 11 and
    // serial_ becomes 12: a timer added by an action gets 12 and is skipped now, but passes in the
    // next run, which is 13.
    const std::uint64_t pass = ++serial_;
    ++serial_;
    const std::size_t n = timers_.size();
    for (std::size_t i = 0; i < n && i < timers_.size(); ++i) {
        TimerEntry& t = timers_[i];
        if (t.cancelled || t.serial >= pass) continue;
        if (t.hasOwner && !t.owner) {
            t.cancelled = true;
            continue;
        }
        const double now = Now(t.kind);
        if (t.due > now + 1e-9) continue;
        // Missed periods are dropped, not replayed: with period 0.5, due 1.0 and now 2.2, the
        // action runs once and due becomes 2.5.
        if (t.period > 0) {
            while (t.due <= now + 1e-9) t.due += t.period;
        } else {
            // Marked before the action runs, so inside it the timer already counts as stopped.
            t.cancelled = true;
        }
        auto action = t.action;  // the vector may grow while it runs
        const std::uint64_t id = t.id;
        Object* owner = t.owner.Get();
        SafeCall(owner, "timer", [&] { action(); });
        (void)id;
    }
}

// ---------------------------------------------------------------- routines

RoutineHandle Loop::StartRoutine(Routine routine, Object* owner) {
    if (!routine.Valid()) return {};
    auto slot = std::make_shared<detail::RoutineSlot>();
    slot->top = routine.Release();
    slot->current = slot->top;
    // Waits find their slot through the promise, so this must be set before the first resume.
    slot->top.promise().slot = slot.get();
    slot->hasOwner = owner != nullptr;
    if (owner) slot->owner = Handle<Object>(owner);
    routines_.push_back(slot);
    Guard guard(*this);
    // The body runs at once up to its first wait, so the routine may already be finished when the
    // handle is returned.
    Resume(slot);
    return RoutineHandle(slot);
}

void Loop::Resume(const std::shared_ptr<detail::RoutineSlot>& slot) {
    // While this is set, a stop only marks the slot, because the coroutine frame being executed
    // must not be destroyed. It is freed below, once control is back here.
    slot->running = true;
    slot->wait = {};
    slot->current.resume();
    slot->running = false;
    if (slot->Finished() && slot->top) {
        slot->top.destroy();
        slot->top = {};
        slot->current = {};
    }
}

void Loop::ResumeRoutines(detail::WaitKind phase) {
    using detail::WaitKind;
    // Numbered as in RunTimers: a routine that waits again during this pass is stamped with the
    // later serial, so it is not resumed twice.
    const std::uint64_t pass = ++serial_;
    ++serial_;
    const std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n && i < routines_.size(); ++i) {
        // The copy keeps the slot alive and reachable if a resumed routine starts others and the
        // vector grows.
        auto slot = routines_[i];
        if (slot->Finished() || slot->running) continue;
        // A routine whose owner has died is ended without being resumed, so its body does not
        // touch the dead object.
        if (slot->hasOwner && !slot->owner) {
            slot->stopped = true;
            slot->top.destroy();
            slot->top = {};
            continue;
        }
        const auto& w = slot->wait;
        if (slot->waitSerial >= pass) continue;
        bool ready = false;
        if (phase == WaitKind::FixedStep) {
            ready = w.kind == WaitKind::FixedStep && fixedSteps_ > slot->waitFixedSteps;
        } else if (phase == WaitKind::EndOfFrame) {
            // No frame test here: a wait begun during this frame's Update ends in the same frame.
            ready = w.kind == WaitKind::EndOfFrame;
        } else if (slot->waitFrame < frameCount_) {
            // These kinds need a later frame, so even a wait of zero seconds lasts until the next
            // one.
            switch (w.kind) {
                case WaitKind::NextFrame: ready = true; break;
                // With a time scale of 0 this keeps waiting, while RealSeconds goes on counting.
                case WaitKind::GameSeconds: ready = gameTime_ + 1e-9 >= w.until; break;
                case WaitKind::RealSeconds: ready = unscaledTime_ + 1e-9 >= w.until; break;
                case WaitKind::Predicate: {
                    // Stays false if the predicate does not complete, so the routine keeps
                    // waiting. An empty predicate counts as ready.
                    bool r = false;
                    SafeCall(slot->owner.Get(), "routine wait predicate", [&] { r = w.predicate ? w.predicate() : true; });
                    ready = r;
                    break;
                }
                case WaitKind::Async: ready = !w.op || w.op->IsDone(); break;
                default: break;
            }
        }
        if (ready) Resume(slot);
    }
}

void Loop::StopRoutinesOf(const Object* owner) {
    for (auto& slot : routines_) {
        if (slot->Finished() || !slot->hasOwner) continue;
        Object* o = slot->owner.Get();
        // A dead owner reads as null, so its routines are stopped too, whichever owner was passed.
        if (o && o != owner) continue;
        slot->stopped = true;
        if (!slot->running && slot->top) {
            slot->top.destroy();
            slot->top = {};
        }
    }
}

// ---------------------------------------------------------------- scenes (loop side)

Scene* Loop::DontDestroyScene() {
    if (!dontDestroyScene_) {
        auto scene = std::make_unique<Scene>("DontDestroyOnLoad");
        dontDestroyScene_ = scene.get();
        scenes_.push_back(std::move(scene));
    }
    return dontDestroyScene_;
}

void Loop::DestroyAllScenes() {
    while (!scenes_.empty()) {
        Scene* s = scenes_.back().get();
        s->DestroyAllObjects();
        auto owned = std::move(scenes_.back());
        scenes_.pop_back();
        owned->loaded_ = false;
        // Handles to the scene read as empty from here on, though its memory may stay until the
        // graveyard is freed.
        owned->MarkDead();
        Bury(std::move(owned));
    }
    activeScene_ = nullptr;
    dontDestroyScene_ = nullptr;
}

// ---------------------------------------------------------------- Object

namespace {
std::atomic<int> g_nextInstanceId{1};
}

Object::Object() : instanceId_(g_nextInstanceId.fetch_add(1)), life_(std::make_shared<ObjectLife>()) {}
Object::~Object() { MarkDead(); }

void Object::Destroy(Object* object, float delay) {
    if (!object || !object->IsAlive()) return;
    Loop* loop = Loop::CurrentOrNull();
    if (!loop) {
        object->DestroyNow();
        return;
    }
    // The object stays alive until RunPendingDestroys. A second Destroy adds another entry; the
    // earlier one takes effect and the later finds an empty handle.
    object->destroyPending_ = true;
    loop->pendingDestroy_.push_back({Handle<Object>(object), loop->gameTime_ + std::max(0.0f, delay)});
}

void Object::DestroyImmediate(Object* object) {
    if (!object || !object->IsAlive()) return;
    if (Loop* loop = Loop::CurrentOrNull()) {
        // Keeps anything buried during DestroyNow in memory until the call has returned.
        Loop::Guard guard(*loop);
        object->DestroyNow();
    } else {
        object->DestroyNow();
    }
}

// ---------------------------------------------------------------- Time

std::int64_t Time::FrameCount() { return g_time.frameCount.load(); }
double Time::GameTime() { return g_time.gameTime.load(); }
// The same call gives the right step in both FixedUpdate and Update.
float Time::DeltaTime() { return g_time.inFixed.load() ? g_time.fixedDeltaTime.load() : g_time.deltaTime.load(); }
double Time::UnscaledTime() { return g_time.unscaledTime.load(); }
float Time::UnscaledDeltaTime() { return g_time.unscaledDeltaTime.load(); }
double Time::RealtimeSinceStartup() {
    // The main thread reads the clock live; other threads get the value of the last publish and do
    // not touch the loop.
    if (Loop* l = Loop::CurrentOrNull(); l && MainThread::IsMainThread()) return l->clock_->Now() - l->clockStart_;
    return g_time.realtime.load();
}
float Time::TimeScale() { return g_time.timeScale.load(); }
void Time::SetTimeScale(float scale) {
    Loop& l = Loop::Current();
    // Negative values and NaN become 0, which halts game time. The current frame's delta is
    // already worked out, so the change shows in the next frame.
    l.timeScale_ = scale > 0 ? scale : 0;
    l.PublishTime();
}
float Time::FixedDeltaTime() { return g_time.fixedDeltaTime.load(); }
void Time::SetFixedDeltaTime(float seconds) {
    Loop& l = Loop::Current();
    // The floor bounds the steps per frame: a delta of 0.1 gives at most about 1000.
    l.fixedDeltaTime_ = seconds > 0.0001f ? seconds : 0.0001f;
    l.PublishTime();
}
double Time::FixedTime() { return g_time.fixedTime.load(); }
int Time::TargetFrameRate() { return g_time.targetFrameRate.load(); }
void Time::SetTargetFrameRate(int fps) {
    Loop& l = Loop::Current();
    l.targetFrameRate_ = fps > 0 ? fps : 30;
    l.PublishTime();
}
bool Time::InFixedStep() { return g_time.inFixed.load(); }

// ---------------------------------------------------------------- Timers

TimerId Timers::After(double delay, Action action, TimeKind kind, Object* owner) {
    return Loop::Current().AddTimer(delay, 0, std::move(action), kind, owner, {});
}

TimerId Timers::Every(double period, Action action, double firstDelay, TimeKind kind, Object* owner) {
    // A period of 0 would make AddTimer create a one-shot timer, so it is refused here.
    if (!(period > 0)) {
        Log::Error("timers: an interval needs a positive period");
        return {};
    }
    // A negative first delay means one full period.
    return Loop::Current().AddTimer(firstDelay < 0 ? period : firstDelay, period, std::move(action), kind, owner, {});
}

bool Timers::Stop(TimerId id) {
    Loop* l = Loop::CurrentOrNull();
    if (!l || !id) return false;
    for (auto& t : l->timers_)
        if (t.id == id.value && !t.cancelled) {
            // Only marked, because Stop may be called from an action while RunTimers walks the
            // list; the entry is erased at the end of a frame.
            t.cancelled = true;
            return true;
        }
    return false;
}

bool Timers::IsRunning(TimerId id) {
    Loop* l = Loop::CurrentOrNull();
    if (!l || !id) return false;
    for (auto& t : l->timers_)
        if (t.id == id.value) return !t.cancelled && (!t.hasOwner || t.owner);
    return false;
}

void Timers::StopAll(const Object* owner) {
    Loop* l = Loop::CurrentOrNull();
    if (!l) return;
    // The hasOwner test keeps timers without an owner out of it when owner is null.
    for (auto& t : l->timers_)
        if (t.hasOwner && t.owner.Get() == owner) t.cancelled = true;
}

// ---------------------------------------------------------------- Routines

RoutineHandle Routines::Start(Routine routine, Object* owner) {
    return Loop::Current().StartRoutine(std::move(routine), owner);
}

void Routines::StopAll(const Object* owner) {
    if (Loop* l = Loop::CurrentOrNull()) l->StopRoutinesOf(owner);
}

bool RoutineHandle::IsRunning() const {
    // The loop owns the slot and the handle only watches it, so a handle that outlives the routine
    // reads as not running.
    auto s = slot_.lock();
    return s && !s->Finished();
}

void RoutineHandle::Stop() {
    auto s = slot_.lock();
    if (!s || s->Finished()) return;
    s->stopped = true;
    // When a routine stops itself, its frame is left for Resume to destroy.
    if (!s->running && s->top) {
        s->top.destroy();
        s->top = {};
    }
}

void WaitAwaiter::await_suspend(Routine::handle_type h) {
    auto* slot = h.promise().slot;
    if (!slot) return;
    Loop& loop = Loop::Current();
    slot->wait = std::move(wait_);
    // These stamps are what ResumeRoutines compares to decide whether the wait began before the
    // current pass, frame or fixed step.
    slot->waitSerial = loop.serial_;
    slot->waitFrame = loop.frameCount_;
    slot->waitFixedSteps = loop.fixedSteps_;
    // The end is fixed when the wait begins: at game time 2.0, a wait of 0.5 ends at 2.5.
    if (slot->wait.kind == detail::WaitKind::GameSeconds) slot->wait.until = loop.gameTime_ + slot->wait.seconds;
    if (slot->wait.kind == detail::WaitKind::RealSeconds) slot->wait.until = loop.unscaledTime_ + slot->wait.seconds;
}

}  // namespace engine
