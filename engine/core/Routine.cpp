/*
 * Passes control between nested routines and builds the waits they suspend on. Awaiting a child
 * makes it the slot's current frame and enters it directly; when it ends, the final awaiter
 * returns to the parent through the same slot.
 */
#include "engine/core/Routine.h"

#include <exception>
#include <string>

#include "engine/app/Log.h"

namespace engine {

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(handle_type h) noexcept {
    auto& p = h.promise();
    // After a failure or stop the parent is not resumed; control goes back to whoever resumed this
    // frame.
    if (p.parent && p.slot && !p.slot->failed && !p.slot->stopped) {
        // Set before the parent runs, so its next wait resumes the parent and not the finished
        // child.
        p.slot->current = p.parent;
        return p.parent;
    }
    return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("routine failed: ") + e.what());
    } catch (...) {
        Log::Error("routine failed");
    }
    // The slot is shared by nested frames, so an exception in a child ends the whole routine.
    if (slot) slot->failed = true;
}

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (h_) h_.destroy();
        h_ = other.h_;
        other.h_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (h_) h_.destroy();
}

std::coroutine_handle<> Routine::await_suspend(handle_type parent) {
    auto& child = h_.promise();
    child.parent = parent;
    // Inherited from the parent, so deeper levels all reach the same slot.
    child.slot = parent.promise().slot;
    if (child.slot) child.slot->current = h_;
    // Returning the handle transfers control straight to the child, which starts suspended.
    return h_;
}

namespace {
WaitAwaiter Simple(detail::WaitKind kind) {
    detail::Wait w;
    w.kind = kind;
    return WaitAwaiter(std::move(w));
}
}  // namespace

WaitAwaiter NextFrame() { return Simple(detail::WaitKind::NextFrame); }

WaitAwaiter Seconds(double seconds) {
    detail::Wait w;
    w.kind = detail::WaitKind::GameSeconds;
    w.seconds = seconds;
    return WaitAwaiter(std::move(w));
}

WaitAwaiter RealSeconds(double seconds) {
    detail::Wait w;
    w.kind = detail::WaitKind::RealSeconds;
    w.seconds = seconds;
    return WaitAwaiter(std::move(w));
}

WaitAwaiter EndOfFrame() { return Simple(detail::WaitKind::EndOfFrame); }
WaitAwaiter NextFixedStep() { return Simple(detail::WaitKind::FixedStep); }

WaitAwaiter WaitUntil(std::function<bool()> predicate) {
    detail::Wait w;
    w.kind = detail::WaitKind::Predicate;
    w.predicate = std::move(predicate);
    return WaitAwaiter(std::move(w));
}

WaitAwaiter WaitWhile(std::function<bool()> predicate) {
    return WaitUntil([p = std::move(predicate)] { return !p(); });
}

WaitAwaiter Wait(std::shared_ptr<AsyncOperation> op) {
    detail::Wait w;
    w.kind = detail::WaitKind::Async;
    w.op = std::move(op);
    return WaitAwaiter(std::move(w));
}

WaitAwaiter Wait(RoutineHandle routine) {
    // Built on a predicate, so the end is noticed at a poll, not at the moment it happens.
    return WaitUntil([r = std::move(routine)] { return !r.IsRunning(); });
}

}  // namespace engine
