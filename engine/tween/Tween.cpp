/*
 * Runs tweens that a TweenManager advances once per AfterUpdate of its loop. The Tweens factories
 * create a tween and register it with the current loop's manager, which shares ownership; a
 * TweenRef only observes it, while a TweenSlot keeps it alive for reuse. Advance consumes the
 * delay, captures start values through Begin, then maps elapsed time to eased progress for Apply.
 * Ended tweens are only flagged as killed and stay listed until the sweep at the end of Update,
 * which lets callbacks kill or add tweens during the pass.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Loop.h"
#include "engine/core/SafeCall.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/tween/TweenManager.h"
#include "engine/tween/Tweens.h"

namespace engine {

// ---------------------------------------------------------------- Tween

Tween::Callbacks& Tween::Hooks() {
    // Allocated on first use, so a tween without callbacks carries just a pointer. Code that runs
    // callbacks tests hooks_ directly to avoid creating it.
    if (!hooks_) hooks_ = std::make_unique<Callbacks>();
    return *hooks_;
}

void Tween::SafeApply(float p) {
    SafeCall(target_.Get(), "tween", [&] { Apply(p); });
}

void Tween::Advance(float dt) {
    if (killed_ || paused_) return;
    // hasTarget_ tells a tween that had no target from one whose target is gone. This path
    // bypasses Finish, so onKill does not run either.
    if (hasTarget_ && !target_) {  // target gone: die without completing
        killed_ = true;
        return;
    }
    if (!begun_) {
        if (delay_ > 0) {
            delay_ -= dt;
            if (delay_ > 0) return;
            // Time beyond the delay counts towards the play: with 0.1 left and a dt of 0.25, the
            // tween starts 0.15 in.
            dt = -delay_;
            delay_ = 0;
        }
        begun_ = true;
        // Runs once per run, after the delay, so the start value is the one in force now and not
        // at creation. Later loops reuse it.
        SafeCall(target_.Get(), "tween start", [&] { Begin(); });
    }
    elapsed_ += dt;
    // Avoids dividing by zero below; such a tween ends on its first step, even when set to loop
    // endlessly.
    if (duration_ <= 0) {
        Finish(true);
        return;
    }
    const double plays = elapsed_ / duration_;
    const int done = static_cast<int>(std::floor(plays));
    // Loops of 0 count as one play, and a negative count does not end here. With duration 2 and
    // elapsed 5, plays is 2.5, so two plays are done and the third is halfway.
    if (loops_ >= 0 && done >= std::max(1, loops_)) {
        Finish(true);
        return;
    }
    float local = static_cast<float>(plays - done);
    // Odd plays run backwards. Flipping before easing makes the way back retrace the same curve.
    if (loopType_ == LoopType::Yoyo && (done % 2) == 1) local = 1 - local;
    SafeApply(Evaluate(ease_, local));
    // Not reached on the step that ends the tween, where Finish applies the last value and runs
    // onComplete instead.
    if (hooks_ && hooks_->onUpdate) SafeCall(target_.Get(), "tween update", [&] { hooks_->onUpdate(); });
}

void Tween::Finish(bool runComplete) {
    if (killed_) return;
    // Set before the callbacks, so one that kills this tween again returns at once and does not
    // run them twice.
    killed_ = true;
    if (runComplete) {
        if (hasTarget_ && !target_) return;
        // Completing a tween that has not started still needs Begin, since Apply interpolates from
        // the start value it captures.
        if (!begun_) {
            begun_ = true;
            SafeCall(target_.Get(), "tween start", [&] { Begin(); });
        }
        // An endless tween completed by hand counts as one play and stops at its end value. A Yoyo
        // with two plays finishes back at its start.
        const int plays = loops_ < 0 ? 1 : std::max(1, loops_);
        const bool endsAtStart = loopType_ == LoopType::Yoyo && plays % 2 == 0;
        SafeApply(endsAtStart ? 0.0f : 1.0f);
        if (hooks_ && hooks_->onComplete) {
            // Called through a copy because the callback may restart this tween through its slot,
            // and Restart clears the stored callbacks while this one is still running.
            auto fn = hooks_->onComplete;
            SafeCall(target_.Get(), "tween OnComplete", [&] { fn(); });
        }
    }
    if (hooks_ && hooks_->onKill) {
        auto fn = hooks_->onKill;
        SafeCall(target_.Get(), "tween OnKill", [&] { fn(); });
    }
}

void Tween::Restart(const std::shared_ptr<Tween>& self) {
    // Ends the interrupted run first, so its onKill fires before the callbacks are wiped. The
    // target stays, and the slot overloads set end value and duration before calling this.
    Finish(false);
    delay_ = 0;
    elapsed_ = 0;
    ease_ = Ease::OutQuad;
    loops_ = 1;
    loopType_ = LoopType::Restart;
    timeKind_ = TimeKind::Game;
    begun_ = paused_ = killed_ = false;
    if (hooks_) *hooks_ = Callbacks{};
    // Counts as new this frame, so the manager leaves it alone until the next one.
    createdFrame_ = Time::FrameCount();
    // Still listed (a killed tween leaves at the end of a frame): the
    // common case, told without looking the manager up.
    if (manager_ && &manager_->GetLoop() == Loop::CurrentOrNull()) return;
    TweenManager& current = Loop::Current().Service<TweenManager>();
    if (manager_ == &current) return;
    // The tween was listed in another loop's manager. It must leave that list before joining the
    // current one, or both would advance it.
    if (manager_) manager_->Remove(this);
    current.Add(self);
}

// ---------------------------------------------------------------- TweenRef

#define GS_TWEEN_SET(expr)           \
    if (auto t = t_.lock()) { expr; } \
    return *this

// The setters do nothing once the tween is gone but still return the reference, so a chain of
// calls works either way.
TweenRef& TweenRef::SetEase(Ease ease) { GS_TWEEN_SET(t->ease_ = ease); }
// The two statements pass as one macro argument because no comma stands outside parentheses.
// Negative counts are stored as -1.
TweenRef& TweenRef::SetLoops(int loops, LoopType type) {
    GS_TWEEN_SET(t->loops_ = loops < 0 ? -1 : loops; t->loopType_ = type);
}
TweenRef& TweenRef::SetDelay(float seconds) { GS_TWEEN_SET(t->delay_ = std::max(0.0f, seconds)); }
TweenRef& TweenRef::SetUpdate(TimeKind kind) { GS_TWEEN_SET(t->timeKind_ = kind); }
// Null also clears hasTarget_, so the tween stops depending on an object's life and is no longer
// found by Kill or IsTweening.
TweenRef& TweenRef::SetTarget(Object* target) {
    GS_TWEEN_SET(t->target_ = Handle<Object>(target); t->hasTarget_ = target != nullptr);
}
TweenRef& TweenRef::OnComplete(std::function<void()> fn) { GS_TWEEN_SET(t->Hooks().onComplete = std::move(fn)); }
TweenRef& TweenRef::OnUpdate(std::function<void()> fn) { GS_TWEEN_SET(t->Hooks().onUpdate = std::move(fn)); }
TweenRef& TweenRef::OnKill(std::function<void()> fn) { GS_TWEEN_SET(t->Hooks().onKill = std::move(fn)); }

#undef GS_TWEEN_SET

TweenSlot& TweenSlot::SetEase(Ease ease) {
    if (tween_) tween_->ease_ = ease;
    return *this;
}

void TweenRef::Kill(bool complete) {
    if (auto t = t_.lock()) t->Finish(complete);
}
// Advance returns before touching delay or elapsed time, so a pause freezes the delay as well.
void TweenRef::Pause() {
    if (auto t = t_.lock()) t->paused_ = true;
}
void TweenRef::Play() {
    if (auto t = t_.lock()) t->paused_ = false;
}
bool TweenRef::IsActive() const {
    auto t = t_.lock();
    return t && t->IsActive();
}
bool TweenRef::IsPlaying() const {
    auto t = t_.lock();
    return t && t->IsPlaying();
}
float TweenRef::Elapsed() const {
    auto t = t_.lock();
    return t ? t->elapsed_ : 0.0f;
}

// ---------------------------------------------------------------- TweenManager

TweenManager::TweenManager(Loop& loop) : loop_(loop) {
    hook_ = loop_.AfterUpdate().Add([this] { Update(); });
}

TweenManager::~TweenManager() {
    // The hook captures this, so it must go before the manager does.
    loop_.AfterUpdate().Remove(hook_);
    // A slot can keep a tween alive longer than its manager, and Restart reads this pointer.
    for (auto& t : tweens_) t->manager_ = nullptr;
}

void TweenManager::Add(std::shared_ptr<Tween> tween) {
    tween->manager_ = this;
    tweens_.push_back(std::move(tween));
}

void TweenManager::Remove(const Tween* tween) {
    // The list may hold the last reference and the tween is read after the erase, so the caller
    // must keep its own, as Restart does with self.
    std::erase_if(tweens_, [tween](const auto& t) { return t.get() == tween; });
    if (tween->manager_ == this) const_cast<Tween*>(tween)->manager_ = nullptr;
}

void TweenManager::Update() {
    const std::int64_t frame = Time::FrameCount();
    const float game = Time::DeltaTime();
    const float unscaled = Time::UnscaledDeltaTime();
    // Tweens added by callbacks lie past n and wait for the next pass. The second bound in the
    // loop covers a list that shrinks through Remove.
    const std::size_t n = tweens_.size();
    for (std::size_t i = 0; i < n && i < tweens_.size(); ++i) {
        auto t = tweens_[i];  // callbacks may add tweens (and grow the list)
        if (!t->IsActive() || t->createdFrame_ >= frame) continue;
        t->Advance(t->timeKind_ == TimeKind::Game ? game : unscaled);
    }
    // Sweeping after the loop keeps indices stable while callbacks run. Clearing manager_ tells a
    // later Restart that the tween must be added again.
    std::erase_if(tweens_, [](const auto& t) {
        if (t->IsActive()) return false;
        t->manager_ = nullptr;
        return true;
    });
}

// ---------------------------------------------------------------- factories

namespace {

TweenManager& Manager() { return Loop::Current().Service<TweenManager>(); }

// Moves each angle to the equivalent of its goal within half a turn of the start. From 350 to 10
// the difference is -340, corrected to 20, so the goal becomes 370; interpolation needs that value
// outside 0 to 360.
Vector3 ShortWay(const Vector3& from, const Vector3& to) {
    auto near = [](float a, float b) {
        float d = std::fmod(b - a, 360.0f);
        if (d > 180) d -= 360;
        if (d < -180) d += 360;
        return a + d;
    };
    return {near(from.x, to.x), near(from.y, to.y), near(from.z, to.z)};
}

class MoveTween final : public Tween {
public:
    static constexpr SlotKind kKind = SlotKind::Move;
    MoveTween(Transform* t, Vector3 end, float duration) : Tween(duration, kKind), t_(t), end_(end) {}
    Transform* Target() const { return t_.Get(); }
    void SetEnd(const Vector3& end) { end_ = end; }

protected:
    void Begin() override {
        Transform* t = t_.Get();
        start_ = t ? t->Position() : Vector3::Zero();
    }
    void Apply(float p) override {
        // The handle is looked up on every step, so nothing is written once the transform is gone.
        if (Transform* t = t_.Get()) t->SetPosition(TweenLerp<Vector3>::Lerp(start_, end_, p));
    }

private:
    Handle<Transform> t_;
    Vector3 end_, start_;
};

class EulerTween final : public Tween {
public:
    static constexpr SlotKind kKind = SlotKind::Rotate;
    EulerTween(Transform* t, Vector3 end, float duration, RotateMode mode, bool local)
        : Tween(duration, kKind), t_(t), end_(end), mode_(mode), local_(local) {}
    Transform* Target() const { return t_.Get(); }
    bool Local() const { return local_; }
    void SetEnd(const Vector3& end, RotateMode mode) {
        end_ = end;
        mode_ = mode;
    }

protected:
    void Begin() override {
        Transform* t = t_.Get();
        if (!t) return;
        start_ = local_ ? t->LocalEulerAngles() : t->EulerAngles();
        // Worked out here because the short way depends on the start angle. end_ keeps the
        // requested angles, so a restart can derive to_ afresh. In other modes the angles are used
        // as given, so 0 to 720 makes two turns.
        to_ = mode_ == RotateMode::Fast ? ShortWay(start_, end_) : end_;
    }
    void Apply(float p) override {
        Transform* t = t_.Get();
        if (!t) return;
        // Unclamped so that the Back curves can swing past either end.
        Vector3 e = Vector3::LerpUnclamped(start_, to_, p);
        if (local_)
            t->SetLocalEulerAngles(e);
        else
            t->SetEulerAngles(e);
    }

private:
    Handle<Transform> t_;
    Vector3 end_, start_, to_;
    RotateMode mode_;
    bool local_;
};

}  // namespace

TweenRef Tweens::Add(std::shared_ptr<Tween> tween, Object* target) {
    if (!tween) return {};
    tween->createdFrame_ = Time::FrameCount();
    if (target) {
        tween->target_ = Handle<Object>(target);
        tween->hasTarget_ = true;
    }
    // Taken before the pointer is moved into the manager.
    TweenRef ref{std::weak_ptr<Tween>(tween)};
    Manager().Add(std::move(tween));
    return ref;
}

TweenRef Tweens::Move(Transform* t, const Vector3& end, float duration) {
    if (!t) return {};
    return Add(std::make_shared<MoveTween>(t, end, duration), t);
}

namespace {

// The slot's tween when it is a T (`sameKind`, told by its kind tag) on transform `t`.
template <class T>
T* Reusable(Tween* held, bool sameKind, Transform* t) {
    if (!held || !sameKind) return nullptr;
    // Valid only because the caller compared the kind tag first.
    T* same = static_cast<T*>(held);
    return same->Target() == t ? same : nullptr;
}

}  // namespace

TweenSlot& Tweens::Move(Transform* t, const Vector3& end, float duration, TweenSlot& slot) {
    if (!t) {
        slot.Kill();
        return slot;
    }
    Tween* held = slot.tween_.get();
    if (auto* same = Reusable<MoveTween>(held, held && held->slotKind_ == MoveTween::kKind, t)) {
        // The same object is retargeted without a new allocation. Begin runs again on its next
        // step and starts from wherever the transform is then.
        same->SetEnd(end);
        same->duration_ = duration;
        same->Restart(slot.tween_);
        return slot;
    }
    // The manager shares ownership, so replacing the pointer alone would leave the old tween
    // running against the new one.
    slot.Kill();
    slot.tween_ = std::make_shared<MoveTween>(t, end, duration);
    Add(slot.tween_, t);
    return slot;
}

TweenSlot& Tweens::Rotate(Transform* t, const Vector3& endEuler, float duration, RotateMode mode, TweenSlot& slot) {
    if (!t) {
        slot.Kill();
        return slot;
    }
    Tween* held = slot.tween_.get();
    // Local and world rotations share one kind tag, so the space is checked too; a local tween in
    // the slot is replaced.
    if (auto* same = Reusable<EulerTween>(held, held && held->slotKind_ == EulerTween::kKind, t);
        same && !same->Local()) {
        same->SetEnd(endEuler, mode);
        same->duration_ = duration;
        same->Restart(slot.tween_);
        return slot;
    }
    slot.Kill();
    slot.tween_ = std::make_shared<EulerTween>(t, endEuler, duration, mode, false);
    Add(slot.tween_, t);
    return slot;
}

TweenRef Tweens::LocalMove(Transform* t, const Vector3& end, float duration) {
    if (!t) return {};
    // Captured as a handle rather than a pointer, so both lambdas can test whether the transform
    // still exists.
    Handle<Transform> h = t;
    return To<Vector3>([h] { return h ? h->LocalPosition() : Vector3::Zero(); },
                       [h](const Vector3& v) { if (auto* x = h.Get()) x->SetLocalPosition(v); }, end, duration, t);
}

TweenRef Tweens::Rotate(Transform* t, const Vector3& endEuler, float duration, RotateMode mode) {
    if (!t) return {};
    return Add(std::make_shared<EulerTween>(t, endEuler, duration, mode, false), t);
}

TweenRef Tweens::LocalRotate(Transform* t, const Vector3& endEuler, float duration, RotateMode mode) {
    if (!t) return {};
    return Add(std::make_shared<EulerTween>(t, endEuler, duration, mode, true), t);
}

TweenRef Tweens::RotateQuaternion(Transform* t, const Quaternion& end, float duration) {
    if (!t) return {};
    Handle<Transform> h = t;
    return To<Quaternion>([h] { return h ? h->Rotation() : Quaternion::Identity(); },
                          [h](const Quaternion& q) { if (auto* x = h.Get()) x->SetRotation(q); }, end, duration, t);
}

TweenRef Tweens::Scale(Transform* t, const Vector3& end, float duration) {
    if (!t) return {};
    Handle<Transform> h = t;
    return To<Vector3>([h] { return h ? h->LocalScale() : Vector3::One(); },
                       [h](const Vector3& v) { if (auto* x = h.Get()) x->SetLocalScale(v); }, end, duration, t);
}

int Tweens::Kill(const Object* target, bool complete) {
    int n = 0;
    auto all = Manager().All();  // copy: completion callbacks may add or kill tweens
    // Activity is tested when a tween's turn comes, so one already ended by an earlier callback is
    // not counted.
    for (auto& t : all)
        if (t->IsActive() && t->hasTarget_ && t->target_.Get() == target) {
            t->Finish(complete);
            ++n;
        }
    return n;
}

int Tweens::KillAll(bool complete) {
    int n = 0;
    // Iterates a copy for the same reason as Kill; tweens that callbacks add meanwhile are not in
    // it and keep running.
    auto all = Manager().All();
    for (auto& t : all)
        if (t->IsActive()) {
            t->Finish(complete);
            ++n;
        }
    return n;
}

bool Tweens::IsTweening(const Object* target) {
    for (auto& t : Manager().All())
        if (t->IsActive() && t->hasTarget_ && t->target_.Get() == target) return true;
    return false;
}

int Tweens::ActiveCount() {
    int n = 0;
    // Ended tweens stay listed until the next sweep, so the list's size would count too many.
    for (auto& t : Manager().All()) n += t->IsActive() ? 1 : 0;
    return n;
}

}  // namespace engine
