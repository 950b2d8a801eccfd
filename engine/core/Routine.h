#pragma once
// Frame-resumed routines: C++20 coroutines owned by a component (or any
// object) and driven by the loop.
//
//   engine::Routine Blink(Handle<SceneObject> lamp) {
//       while (true) {
//           co_await engine::Seconds(0.5);         // game time
//           if (auto* l = lamp.Get()) l->SetActive(!l->ActiveSelf()); else co_return;
//       }
//   }
//   auto h = StartRoutine(Blink(lamp));             // from a component
//
// A routine runs at once up to its first co_await. It stops when its owner is
// destroyed or its owner's object is deactivated, when stopped through its
// RoutineHandle, or when it throws (logged). Results go through captured state.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/AsyncOperation.h"
#include "engine/core/Handle.h"

namespace engine {

class Object;
class Routine;

namespace detail {

enum class WaitKind { None, NextFrame, GameSeconds, RealSeconds, EndOfFrame, FixedStep, Predicate, Async };

struct Wait {
    WaitKind kind = WaitKind::None;
    double seconds = 0;                  // GameSeconds / RealSeconds length
    double until = 0;                    // filled when the wait starts
    std::function<bool()> predicate;     // Predicate: resume when true
    std::shared_ptr<AsyncOperation> op;  // Async
};

struct RoutineSlot;

}  // namespace detail

class Routine {
public:
    struct promise_type;
    using handle_type = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(handle_type h) noexcept;
        void await_resume() noexcept {}
    };

    struct promise_type {
        detail::RoutineSlot* slot = nullptr;  // set when started (shared by nested frames)
        std::coroutine_handle<promise_type> parent;
        Routine get_return_object() { return Routine(handle_type::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : h_(other.h_) { other.h_ = {}; }
    Routine& operator=(Routine&& other) noexcept;
    ~Routine();
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;

    bool Valid() const { return static_cast<bool>(h_); }

    // `co_await Child();` runs the child inside this routine and resumes when it ends.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    std::coroutine_handle<> await_suspend(handle_type parent);
    void await_resume() const noexcept {}

private:
    friend class Loop;
    explicit Routine(handle_type h) : h_(h) {}
    handle_type Release() {
        auto h = h_;
        h_ = {};
        return h;
    }
    handle_type h_;
};

// Refers to a started routine; empty/stale handles are harmless.
class RoutineHandle {
public:
    RoutineHandle() = default;
    bool IsRunning() const;
    void Stop();
    explicit operator bool() const { return IsRunning(); }

private:
    friend class Loop;
    explicit RoutineHandle(std::weak_ptr<detail::RoutineSlot> s) : slot_(std::move(s)) {}
    std::weak_ptr<detail::RoutineSlot> slot_;
};

// What a routine can wait for.
class WaitAwaiter {
public:
    explicit WaitAwaiter(detail::Wait w) : wait_(std::move(w)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::handle_type h);
    void await_resume() const noexcept {}

private:
    detail::Wait wait_;
};

WaitAwaiter NextFrame();                      // the next frame, after updates
WaitAwaiter Seconds(double seconds);          // game time (frozen by time scale 0)
WaitAwaiter RealSeconds(double seconds);      // unscaled time
WaitAwaiter EndOfFrame();                     // this frame's end, after late updates
WaitAwaiter NextFixedStep();                  // after the next fixed step
WaitAwaiter WaitUntil(std::function<bool()> predicate);  // checked once a frame
WaitAwaiter WaitWhile(std::function<bool()> predicate);
WaitAwaiter Wait(std::shared_ptr<AsyncOperation> op);    // resumes once op is done
WaitAwaiter Wait(RoutineHandle routine);                 // until that routine ends
// By reference: GCC 12 can destroy a by-value temporary of a co_await
// expression twice, which would drop a reference the caller still holds.
inline WaitAwaiter operator co_await(const std::shared_ptr<AsyncOperation>& op) { return Wait(op); }
inline WaitAwaiter operator co_await(const RoutineHandle& routine) { return Wait(routine); }

// Routines not tied to a component: owned by `owner` (nullptr: runs until it ends or is stopped).
class Routines {
public:
    static RoutineHandle Start(Routine routine, Object* owner = nullptr);
    static void StopAll(const Object* owner);
};

}  // namespace engine

namespace engine::detail {

// One started routine (with any nested routines it is awaiting). Owned by the loop.
struct RoutineSlot {
    Routine::handle_type top;      // owned; destroying it destroys nested frames
    Routine::handle_type current;  // innermost frame, the one to resume
    Handle<Object> owner;
    bool hasOwner = false;
    Wait wait;
    std::uint64_t waitSerial = 0;  // loop pass counter when the wait began
    std::int64_t waitFrame = 0;
    std::uint64_t waitFixedSteps = 0;
    bool running = false;
    bool stopped = false;
    bool failed = false;
    bool Finished() const { return stopped || failed || !top || top.done(); }
};

}  // namespace engine::detail
