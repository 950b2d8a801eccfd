// A slot's tween started again and again toward new ends runs as a fresh
// tween made after killing the last one would, and is never listed twice.
#include <gtest/gtest.h>

#include "engine/app/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tweens.h"

using namespace engine;

namespace {

// The manual clock makes time pass just by what each `Step` is given, so positions can be worked
// out exactly.
class TweenSlotTest : public testing::Test {
protected:
    TweenSlotTest() { Log::SetStderr(false); }
    Loop loop{ManualClock{}};
    static Transform* NewTransform(const char* name) { return SceneObject::Create(name)->GetTransform(); }
};

void ExpectSame(const Vector3& a, const Vector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// Restarted every `every` frames, in the middle of a play or after its end.
class FollowsLikeFreshTweens : public TweenSlotTest, public testing::WithParamInterface<int> {};

// Two transforms run side by side. One gets new tweens after an explicit kill, the other restarts
// through its slots, and both must match after every frame.
TEST_P(FollowsLikeFreshTweens, FrameByFrame) {
    const int every = GetParam();
    Transform* fresh = NewTransform("fresh");
    Transform* reused = NewTransform("reused");
    TweenRef move, turn;
    TweenSlot moveSlot, turnSlot;
    for (int frame = 0; frame < 60; ++frame) {
        if (frame % every == 0) {
            const Vector3 end(float(frame), float(frame % 7), -2.0f * frame);
            const Vector3 euler(0, float((frame * 37) % 360), float((frame * 11) % 360));
            // On frame 0 both refs are still empty, so killing an empty ref has to do nothing.
            move.Kill();
            turn.Kill();
            move = Tweens::Move(fresh, end, 0.35f);
            move.SetEase(Ease::Linear);
            turn = Tweens::Rotate(fresh, euler, 0.35f, RotateMode::Fast);
            turn.SetEase(Ease::Linear);
            // No kill is needed here, as starting through the slot ends the previous play. The
            // ease is set again because a restart drops it.
            Tweens::Move(reused, end, 0.35f, moveSlot).SetEase(Ease::Linear);
            Tweens::Rotate(reused, euler, 0.35f, RotateMode::Fast, turnSlot).SetEase(Ease::Linear);
        }
        loop.Step(1.0f / 30);
        ExpectSame(reused->Position(), fresh->Position());
        // A quaternion and its negative are the same rotation, so a dot product of -1 is a match
        // as well.
        EXPECT_NEAR(std::fabs(Quaternion::Dot(reused->Rotation(), fresh->Rotation())), 1.0f, 1e-5f) << frame;
        // Two fresh tweens plus two in slots; a fifth would mean a restart listed a tween twice.
        ASSERT_LE(Tweens::ActiveCount(), 4);
    }
}
// A play of 0.35 s lasts 10.5 frames at 30 a second. Periods 1 and 3 therefore restart in
// mid-play, and 20 restarts after the end.
INSTANTIATE_TEST_SUITE_P(Periods, FollowsLikeFreshTweens, testing::Values(1, 3, 20));

TEST_F(TweenSlotTest, EachStartKillsThePlayAndForgetsItsSettings) {
    Transform* t = NewTransform("t");
    TweenSlot slot;
    int killed = 0, completed = 0;
    Tweens::Move(t, {10, 0, 0}, 1.0f, slot).SetEase(Ease::Linear);
    slot.Ref().OnKill([&] { ++killed; }).OnComplete([&] { ++completed; }).SetLoops(-1);
    loop.Step(0.5f);
    ExpectSame(t->Position(), {5, 0, 0});
    // Starts from where the first play stopped, (5, 0, 0), so x stays at 5 and y alone moves.
    Tweens::Move(t, {5, 4, 0}, 0.5f, slot);   // default ease, one play, no callbacks
    // The kill callback runs inside the `Move` call, before the next step.
    EXPECT_EQ(killed, 1);
    loop.Step(0.25f);
    ExpectSame(t->Position(), {5, 3, 0});      // OutQuad half way: 3/4
    // Runs well past the end. Had the endless loops of the first play been kept, the slot would
    // still be active below.
    loop.Step(1.0f);
    ExpectSame(t->Position(), {5, 4, 0});
    EXPECT_FALSE(slot.IsActive());
    EXPECT_EQ(killed, 1);
    EXPECT_EQ(completed, 0);
}

TEST_F(TweenSlotTest, KilledByOthersThenStartedAgainRunsOnce) {
    Transform* t = NewTransform("t");
    TweenSlot slot;
    Tweens::Move(t, {1, 0, 0}, 1.0f, slot);
    Tweens::Kill(t);                            // killed, still listed this frame
    Tweens::Move(t, {2, 0, 0}, 1.0f, slot).SetEase(Ease::Linear);
    // The killed entry and the restarted tween must count as one, or the transform would be moved
    // twice a frame.
    EXPECT_EQ(Tweens::ActiveCount(), 1);
    loop.Step(0.5f);
    ExpectSame(t->Position(), {1, 0, 0});
    Tweens::Kill(t);
    loop.Step(0.1f);                            // now dropped from the list
    EXPECT_EQ(Tweens::ActiveCount(), 0);
    // The transform was left at x = 1, so half of the way to 3 is 2.
    Tweens::Move(t, {3, 0, 0}, 1.0f, slot).SetEase(Ease::Linear);
    EXPECT_EQ(Tweens::ActiveCount(), 1);
    loop.Step(0.5f);
    ExpectSame(t->Position(), {2, 0, 0});
    loop.Step(0.5f);
    ExpectSame(t->Position(), {3, 0, 0});
}

TEST_F(TweenSlotTest, AnotherTransformOrAGoneOneGetsAFreshTween) {
    Transform* a = NewTransform("a");
    Transform* b = NewTransform("b");
    TweenSlot slot;
    Tweens::Move(a, {4, 0, 0}, 1.0f, slot);
    // One slot holds one tween, so moving `b` ends the tween on `a` before it has run a step, and
    // `a` stays at the origin.
    Tweens::Move(b, {8, 0, 0}, 1.0f, slot).SetEase(Ease::Linear);
    EXPECT_EQ(Tweens::ActiveCount(), 1);
    loop.Step(0.5f);
    ExpectSame(a->Position(), {0, 0, 0});
    ExpectSame(b->Position(), {4, 0, 0});
    // The slot still refers to a tween whose target is gone; the next step must drop it, and the
    // slot must stay usable.
    Object::DestroyImmediate(b->Owner());
    loop.Step(0.1f);
    EXPECT_FALSE(slot.IsActive());
    Tweens::Move(nullptr, {1, 1, 1}, 1.0f, slot);   // only kills
    Tweens::Move(a, {2, 0, 0}, 1.0f, slot).SetEase(Ease::Linear);
    loop.Step(0.5f);
    ExpectSame(a->Position(), {1, 0, 0});
    loop.Step(0.5f);
    ExpectSame(a->Position(), {2, 0, 0});
}

TEST(TweenSlotLoops, ASlotOutlivesItsLoop) {
    Log::SetStderr(false);
    // Declared outside the loop's scope on purpose: in the second pass it still holds a tween from
    // a `Loop` already destroyed, and starting it must list one tween in the new loop.
    TweenSlot slot;
    for (int run = 0; run < 2; ++run) {
        Loop loop{ManualClock{}};
        Transform* t = SceneObject::Create("t")->GetTransform();
        Tweens::Move(t, {float(run + 1), 0, 0}, 0.5f, slot).SetEase(Ease::Linear);
        EXPECT_EQ(Tweens::ActiveCount(), 1);
        loop.Step(0.25f);
        ExpectSame(t->Position(), {float(run + 1) / 2, 0, 0});
        loop.Step(0.25f);
        ExpectSame(t->Position(), {float(run + 1), 0, 0});
        Tweens::Move(t, {9, 0, 0}, 0.5f, slot);   // left running when the loop goes
    }
}

}  // namespace
