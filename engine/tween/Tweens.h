#pragma once
// Tween factories. Every tween runs on the current loop after the frame's
// Updates (Loop::AfterUpdate), starts counting on the frame after it was made
// and reads its start value when it first runs. Default ease: OutQuad; pass
// .SetEase(Ease::Linear) for constant speed.
//
//   Tweens::Move(car->GetTransform(), target, 0.35f).SetEase(Ease::Linear);
//   Tweens::Move(car->GetTransform(), target, 0.35f, slot_).SetEase(Ease::Linear);   // reused per call
//   Tweens::Rotate(car->GetTransform(), {0, 10, 0}, 0.35f);   // 350 -> 10 passes 0
//   Tweens::To<float>([&]{ return a; }, [&](float v){ a = v; }, 1.0f, 2.0f).OnComplete(done);
//
// Any value type works with To<T> if TweenLerp<T> can blend it (a + (b - a) * t
// by default; specialise for others). The UI layer builds its anchored-position
// tween on To<Vector2> with the rect transform as target.
#include <functional>
#include <memory>

#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/tween/Tween.h"

namespace engine {

class Transform;

template <class T>
struct TweenLerp {
    static T Lerp(const T& a, const T& b, float t) { return a + (b - a) * t; }
};
template <>
struct TweenLerp<Quaternion> {
    static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t) { return Quaternion::SlerpUnclamped(a, b, t); }
};
template <>
struct TweenLerp<Color> {
    static Color Lerp(const Color& a, const Color& b, float t) {
        return Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
    }
};

template <class T>
class ValueTween final : public Tween {
public:
    ValueTween(std::function<T()> get, std::function<void(const T&)> set, T end, float duration)
        : Tween(duration), get_(std::move(get)), set_(std::move(set)), end_(std::move(end)) {}

protected:
    void Begin() override { start_ = get_ ? get_() : T{}; }
    void Apply(float p) override {
        if (set_) set_(TweenLerp<T>::Lerp(start_, end_, p));
    }

private:
    std::function<T()> get_;
    std::function<void(const T&)> set_;
    T start_{};
    T end_;
};

enum class RotateMode {
    Fast,        // each Euler angle takes the short way (within 180 of the start)
    FastBeyond,  // Euler angles as given (may turn more than 360)
};

class Tweens {
public:
    template <class T>
    static TweenRef To(std::function<T()> getter, std::function<void(const T&)> setter, T endValue, float duration,
                       Object* target = nullptr) {
        auto t = std::make_shared<ValueTween<T>>(std::move(getter), std::move(setter), std::move(endValue), duration);
        return Add(std::move(t), target);
    }
    static TweenRef Float(std::function<float()> getter, std::function<void(const float&)> setter, float endValue,
                          float duration, Object* target = nullptr) {
        return To<float>(std::move(getter), std::move(setter), endValue, duration, target);
    }

    static TweenRef Move(Transform* t, const Vector3& endWorld, float duration);
    static TweenRef LocalMove(Transform* t, const Vector3& endLocal, float duration);
    // Euler end angles in degrees.
    static TweenRef Rotate(Transform* t, const Vector3& endEuler, float duration, RotateMode mode = RotateMode::Fast);
    static TweenRef LocalRotate(Transform* t, const Vector3& endEuler, float duration,
                                RotateMode mode = RotateMode::Fast);
    // The same, reusing the slot's tween (see TweenSlot); the running play is
    // killed first. A null transform only kills it.
    static TweenSlot& Move(Transform* t, const Vector3& endWorld, float duration, TweenSlot& slot);
    static TweenSlot& Rotate(Transform* t, const Vector3& endEuler, float duration, RotateMode mode,
                             TweenSlot& slot);
    // Along the shortest arc between two rotations.
    static TweenRef RotateQuaternion(Transform* t, const Quaternion& end, float duration);
    static TweenRef Scale(Transform* t, const Vector3& endLocal, float duration);
    static TweenRef Scale(Transform* t, float endUniform, float duration) {
        return Scale(t, Vector3{endUniform, endUniform, endUniform}, duration);
    }

    // Kills the tweens bound to `target` (complete=true: jump to their ends first); returns how many.
    static int Kill(const Object* target, bool complete = false);
    static int KillAll(bool complete = false);
    static bool IsTweening(const Object* target);
    static int ActiveCount();

    // Adds a tween of your own kind (subclass Tween).
    static TweenRef Add(std::shared_ptr<Tween> tween, Object* target = nullptr);
};

}  // namespace engine
