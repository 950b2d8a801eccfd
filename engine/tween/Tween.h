#pragma once
// A running tween. Made by the factories in Tweens.h, owned by the loop's
// tween manager, reached through a TweenRef (a weak reference: calls on a
// finished tween do nothing).
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/Handle.h"
#include "engine/core/Object.h"
#include "engine/core/Timers.h"
#include "engine/tween/Ease.h"

namespace engine {

class TweenManager;
enum class LoopType { Restart, Yoyo };

class Tween {
public:
    virtual ~Tween() = default;
    float Duration() const { return duration_; }
    bool IsActive() const { return !killed_; }
    bool IsPlaying() const { return !killed_ && !paused_; }

protected:
    // What a slot may restart in place; other tweens are never reused.
    enum class SlotKind : unsigned char { None, Move, Rotate };
    explicit Tween(float duration, SlotKind kind = SlotKind::None) : duration_(duration), slotKind_(kind) {}
    // Reads the start value (called once, when the tween first runs).
    virtual void Begin() = 0;
    // Writes the value at eased progress `p` (0 = start, 1 = end; may overshoot).
    virtual void Apply(float p) = 0;

private:
    friend class TweenRef;
    friend class TweenManager;
    friend class Tweens;
    friend class TweenSlot;
    // Few tweens have callbacks: they live apart, so the state a frame or a
    // restart touches stays on one or two cache lines.
    struct Callbacks {
        std::function<void()> onComplete, onUpdate, onKill;
    };
    Callbacks& Hooks();
    void Advance(float dt);
    void Finish(bool runComplete);
    void SafeApply(float p);
    // Back to a new tween's state (kills a running play first), queued to
    // start on the next frame of the current loop.
    void Restart(const std::shared_ptr<Tween>& self);

    float duration_;
    float delay_ = 0;
    float elapsed_ = 0;
    Ease ease_ = Ease::OutQuad;
    int loops_ = 1;  // -1: forever
    LoopType loopType_ = LoopType::Restart;
    TimeKind timeKind_ = TimeKind::Game;
    SlotKind slotKind_;
    bool hasTarget_ = false;
    bool begun_ = false;
    bool paused_ = false;
    bool killed_ = false;
    std::int64_t createdFrame_ = 0;
    // The manager whose list holds this tween, if any.
    TweenManager* manager_ = nullptr;
    Handle<Object> target_;
    std::unique_ptr<Callbacks> hooks_;
};

class TweenRef {
public:
    TweenRef() = default;
    explicit TweenRef(std::weak_ptr<Tween> t) : t_(std::move(t)) {}

    TweenRef& SetEase(Ease ease);
    // loops: how many plays (-1 forever); Yoyo plays every second one backwards.
    TweenRef& SetLoops(int loops, LoopType type = LoopType::Restart);
    TweenRef& SetDelay(float seconds);
    // Game time (default; frozen at time scale 0) or unscaled time.
    TweenRef& SetUpdate(TimeKind kind);
    // Dies silently with `target` (position, rotation and scale tweens bind to their transform).
    TweenRef& SetTarget(Object* target);
    TweenRef& OnComplete(std::function<void()> fn);
    TweenRef& OnUpdate(std::function<void()> fn);
    // On every end: completion or kill.
    TweenRef& OnKill(std::function<void()> fn);

    // Stops now; with complete=true jumps to the end value and runs OnComplete first.
    void Kill(bool complete = false);
    void Complete() { Kill(true); }
    void Pause();
    void Play();
    bool IsActive() const;
    bool IsPlaying() const;
    // Played seconds (without the delay), over all loops.
    float Elapsed() const;
    explicit operator bool() const { return IsActive(); }

private:
    std::weak_ptr<Tween> t_;
};

// Keeps one tween for its owner to start again and again toward new ends,
// as something following a stream of poses does (Tweens::Move / Rotate with
// a slot): each start acts as Kill() of the running play followed by a new
// tween, without making one. Settings (ease, loops, callbacks) go back to a
// new tween's defaults on every start.
class TweenSlot {
public:
    TweenSlot& SetEase(Ease ease);
    TweenRef Ref() const { return TweenRef(tween_); }
    bool IsActive() const { return tween_ && tween_->IsActive(); }
    void Kill(bool complete = false) {
        if (tween_) tween_->Finish(complete);
    }
    // Asks for the kept tween's cache lines ahead of a start, for an owner
    // that starts many slots met cold one after the other.
    void Prefetch() const {
        if (const char* t = reinterpret_cast<const char*>(tween_.get())) {
            __builtin_prefetch(t);
            __builtin_prefetch(t + 64);
            __builtin_prefetch(t + 128);
        }
    }

private:
    friend class Tweens;
    std::shared_ptr<Tween> tween_;
};

}  // namespace engine
