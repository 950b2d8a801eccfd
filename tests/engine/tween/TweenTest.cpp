/*
 * Checks tweens by stepping a loop on a manual clock and comparing values with ones worked out by
 * hand. A tween is made through `Tweens`, configured by chained calls, and then advanced by
 * `loop.Step`. Value tweens read and write local floats through a getter and a setter, while
 * transform tweens act on a scene object. The cases cover easing, loops, killing, time scale, a
 * target's destruction, and creation in the middle of a frame.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/app/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tweens.h"

using namespace engine;

namespace {

class TweenTest : public testing::Test {
protected:
    TweenTest() { Log::SetStderr(false); }
    Loop loop{ManualClock{}};
    Transform* NewTransform(const char* name = "t") { return SceneObject::Create(name)->GetTransform(); }
};

void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Angle folded into [0, 360).
float Fold(float a) {
    // `fmod` keeps the sign of its input, so -10 stays -10 here and the next line turns it into
    // 350.
    a = std::fmod(a, 360.0f);
    return a < 0 ? a + 360 : a;
}

struct EaseCase {
    Ease ease;
    // Eased progress at half of the time, as a fraction of the way from start to end.
    float mid;
};
class EaseMidpoint : public testing::TestWithParam<EaseCase> {};

}  // namespace

TEST_P(EaseMidpoint, CurveAndTweenAgreeHalfWay) {
    Log::SetStderr(false);
    Loop loop{ManualClock{}};
    const auto& c = GetParam();
    EXPECT_NEAR(Evaluate(c.ease, 0.5f), c.mid, 1e-5f);
    // Both ends are compared without tolerance, so a finished tween can land exactly on its end
    // value.
    EXPECT_EQ(Evaluate(c.ease, 0.0f), 0.0f);
    EXPECT_EQ(Evaluate(c.ease, 1.0f), 1.0f);
    float v = 0;
    Tweens::Float([&] { return v; }, [&](const float& x) { v = x; }, 10.0f, 2.0f).SetEase(c.ease);
    // One of two seconds, so the value is ten times the curve's midpoint, for example 2.5 for
    // `InQuad`.
    loop.Step(1.0f);
    EXPECT_NEAR(v, 10 * c.mid, 1e-4f);
}

// `InQuad` gives 0.5² = 0.25 and `OutQuad` mirrors it to 0.75; the cubics use 0.5³ = 0.125.
// `OutBack` is above 1 because it overshoots, so values past the end must not be clamped.
INSTANTIATE_TEST_SUITE_P(Eases, EaseMidpoint,
                         testing::Values(EaseCase{Ease::Linear, 0.5f}, EaseCase{Ease::InQuad, 0.25f},
                                         EaseCase{Ease::OutQuad, 0.75f}, EaseCase{Ease::InOutQuad, 0.5f},
                                         EaseCase{Ease::InCubic, 0.125f}, EaseCase{Ease::OutCubic, 0.875f},
                                         EaseCase{Ease::InOutCubic, 0.5f}, EaseCase{Ease::OutBack, 1.0876975f}));

TEST_F(TweenTest, PositionScaleAndValueTweensEndOnTheirEndValues) {
    auto* parent = NewTransform("p");
    // The raised parent separates world from local space: `Move` must bring `a` to (1, 2, 3) in
    // the world, while `LocalMove` leaves `b` at (1, 12, 3) there.
    parent->SetPosition({0, 10, 0});
    auto* a = SceneObject::Create("a", parent)->GetTransform();
    auto* b = SceneObject::Create("b", parent)->GetTransform();
    int completed = 0;
    Tweens::Move(a, {1, 2, 3}, 0.35f).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
    Tweens::LocalMove(b, {1, 2, 3}, 0.35f);
    Tweens::Scale(b, 2.0f, 0.35f);
    loop.Step(0.2f);
    EXPECT_EQ(completed, 0);
    // Linear blend from the world start (0, 10, 0). With 0.2 / 0.35 ≈ 0.571 of the time gone, y is
    // 2 × 0.571 + 10 × 0.429 ≈ 5.43.
    ExpectNear(a->Position(), Vector3{1, 2, 3} * (0.2f / 0.35f) + Vector3{0, 10, 0} * (1 - 0.2f / 0.35f));
    // The total of 0.4 s passes the 0.35 s duration, and the values must stop at the end instead
    // of running on.
    loop.Step(0.2f);
    ExpectNear(a->Position(), {1, 2, 3});
    ExpectNear(b->LocalPosition(), {1, 2, 3});
    ExpectNear(b->Position(), {1, 12, 3});
    ExpectNear(b->LocalScale(), {2, 2, 2});
    // One more step shows that completion is reported once.
    loop.Step(0.2f);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, RotationTakesTheShortWayThroughZero) {
    auto* t = NewTransform();
    t->SetEulerAngles({0, 350, 0});
    Tweens::Rotate(t, {0, 10, 0}, 1.0f).SetEase(Ease::Linear);
    float minDistanceFrom180 = 360;
    for (int i = 0; i < 10; ++i) {
        loop.Step(0.1f);
        float y = Fold(t->EulerAngles().y);
        // From 350 through 0 to 10 the angle stays at least 170 degrees away from 180; the long
        // way round would bring this close to zero.
        minDistanceFrom180 = std::min(minDistanceFrom180, std::fabs(y - 180));
        if (i == 4) {
            // Just below 360 and just above 0 both count as close to zero, so rounding to either
            // side passes.
            EXPECT_NEAR(std::fmin(y, 360 - y), 0.0f, 1e-3f) << "half way is 0 degrees";
        }
    }
    EXPECT_GT(minDistanceFrom180, 160) << "never swings through 180";
    EXPECT_NEAR(Fold(t->EulerAngles().y), 10, 1e-3f);
}

TEST_F(TweenTest, LoopsRestartYoyoAndForever) {
    float restart = 0, yoyo = 0, forever = 0;
    int done = 0;
    Tweens::Float([&] { return restart; }, [&](const float& v) { restart = v; }, 1, 1).SetEase(Ease::Linear)
        .SetLoops(3).OnComplete([&] { ++done; });
    Tweens::Float([&] { return yoyo; }, [&](const float& v) { yoyo = v; }, 1, 1).SetEase(Ease::Linear)
        .SetLoops(2, LoopType::Yoyo);
    auto inf = Tweens::Float([&] { return forever; }, [&](const float& v) { forever = v; }, 1, 1).SetLoops(-1);
    // The 1.25 s put both one-second tweens a quarter into their second play: restart is at 0.25,
    // yoyo is coming back at 0.75.
    loop.Step(1.25f);
    EXPECT_NEAR(restart, 0.25f, 1e-4f);
    EXPECT_NEAR(yoyo, 0.75f, 1e-4f) << "second play runs backwards";
    loop.Step(1.0f);
    // At 2.25 s the third play is still running, so completion waits for the last play and is not
    // reported per loop.
    EXPECT_EQ(done, 0);
    loop.Step(1.0f);
    EXPECT_EQ(done, 1);
    EXPECT_FLOAT_EQ(restart, 1);
    // An even number of yoyo plays ends back on the start value.
    EXPECT_FLOAT_EQ(yoyo, 0);
    for (int i = 0; i < 50; ++i) loop.Step(1.0f);
    EXPECT_TRUE(inf.IsActive());
}

TEST_F(TweenTest, KillStopsWithOrWithoutCompleting) {
    float a = 0, b = 0;
    int completeA = 0, completeB = 0, killedA = 0;
    auto ta = Tweens::Float([&] { return a; }, [&](const float& v) { a = v; }, 10, 1).SetEase(Ease::Linear)
                  .OnComplete([&] { ++completeA; }).OnKill([&] { ++killedA; });
    auto tb = Tweens::Float([&] { return b; }, [&](const float& v) { b = v; }, 10, 1).OnComplete([&] { ++completeB; });
    loop.Step(0.5f);
    // A plain kill leaves the value where it stood, 5 after half a second, and reports the kill
    // but no completion. `Kill(true)` moves the value to its end and reports completion.
    ta.Kill();
    tb.Kill(true);
    loop.Step(1.0f);
    EXPECT_FLOAT_EQ(a, 5);
    EXPECT_EQ(completeA, 0);
    EXPECT_EQ(killedA, 1);
    EXPECT_FLOAT_EQ(b, 10);
    EXPECT_EQ(completeB, 1);
    EXPECT_FALSE(ta.IsActive());
    ta.Kill(true);  // a finished tween: nothing happens
    EXPECT_EQ(completeA, 0);
}

TEST_F(TweenTest, GameTimeTweensFreezeAtTimeScaleZeroUnscaledOnesRun) {
    float game = 0, real = 0;
    Tweens::Float([&] { return game; }, [&](const float& v) { game = v; }, 1, 1).SetEase(Ease::Linear);
    Tweens::Float([&] { return real; }, [&](const float& v) { real = v; }, 1, 1).SetEase(Ease::Linear)
        .SetUpdate(TimeKind::Unscaled);
    Time::SetTimeScale(0);
    // The frame is still stepped by half a second, but at scale zero game time gains nothing, so
    // just the unscaled tween moves.
    loop.Step(0.5f);
    EXPECT_FLOAT_EQ(real, 0.5f);
    EXPECT_FLOAT_EQ(game, 0.0f);
}

TEST_F(TweenTest, TweensDieWithTheirTargetWithoutCompleting) {
    auto* t = NewTransform();
    int completed = 0;
    auto tw = Tweens::Move(t, {5, 0, 0}, 1).OnComplete([&] { ++completed; });
    float v = 0;
    // A value tween has no target of its own; passing the object ties its life to it.
    Tweens::Float([&] { return v; }, [&](const float& x) { v = x; }, 1, 1, t->Owner());
    EXPECT_TRUE(Tweens::IsTweening(t));
    loop.Step(0.5f);
    // Both tweens are half way here. The next step would have finished them, so a missing
    // completion and `v` below 1 show that they were dropped instead.
    Object::DestroyImmediate(t->Owner());
    loop.Step(1.0f);
    EXPECT_FALSE(tw.IsActive());
    EXPECT_EQ(completed, 0);
    EXPECT_LT(v, 1.0f);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, ATweenMadeDuringAFrameStartsOnTheNextAndReadsItsStartThen) {
    struct Mover : Component {
        void Update() override {
            // Creates the tween in the first frame alone; later updates would otherwise restart it
            // from a new position.
            if (Time::FrameCount() == 1) {
                GetTransform()->SetPosition({1, 0, 0});
                Tweens::Move(GetTransform(), {3, 0, 0}, 1.0f).SetEase(Ease::Linear);
            }
        }
    };
    auto* o = SceneObject::Create("m");
    o->AddComponent<Mover>();
    // The tween made in this step's `Update` gets none of its half second, so x stays at 1. The
    // next step covers half the way from 1 to 3 and reaches 2.
    loop.Step(0.5f);
    ExpectNear(o->GetTransform()->Position(), {1, 0, 0});
    loop.Step(0.5f);
    ExpectNear(o->GetTransform()->Position(), {2, 0, 0});
    // Completing by target takes effect at once, without another step.
    Tweens::Kill(o->GetTransform(), true);
    ExpectNear(o->GetTransform()->Position(), {3, 0, 0});
}
