/*
 * Checks TimerUtil timers by stepping an engine loop by hand and comparing what their callbacks
 * recorded with plain frame arithmetic. Tests add timers through static calls, advance simulated
 * time with Frames, and then look at counts, progress values or game times. The timers are reached
 * through static calls and would outlive a test, so the fixture clears them before and after it.
 * Misuse is reported as log text, which a LogCapture created before the misuse picks up.
 */
#include "foundation/TimerUtil.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/app/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/Time.h"

using qorvi::Util::TimerUtil;

namespace {

class TimerTest : public testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        TimerUtil::ClearAll();
    }
    void TearDown() override {
        TimerUtil::ClearAll();
        engine::Log::SetStderr(true);
    }
    void Frames(int n, float dt) {
        for (int i = 0; i < n; ++i) loop.Step(dt);
    }
    // The manual clock moves by the dt passed to Step, so the expected times below follow from
    // frame counts and not from how long a test runs.
    engine::Loop loop{engine::ManualClock{}};
};

TEST_F(TimerTest, ProgressRisesToOneThenCompletesOnceAndLeaves) {
    std::vector<float> progress;
    int completed = 0;
    TimerUtil::AddTimer(2.0f, "t")->OnUpdated([&](float p) { progress.push_back(p); })->OnCompleted([&] {
        ++completed;
        EXPECT_FLOAT_EQ(progress.back(), 1.0f);  // 1 is reported before completion
    });
    // Six frames of 0.3 s make 1.8 s, short of 2.0; the seventh reaches 2.1 and completes the
    // timer.
    Frames(6, 0.3f);
    EXPECT_EQ(completed, 0);
    EXPECT_TRUE(TimerUtil::HasTimer("t"));
    Frames(1, 0.3f);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(TimerUtil::HasTimer("t"));
    Frames(5, 0.3f);
    EXPECT_EQ(completed, 1);
    // One report per frame, the completion frame included, where 2.1 / 2.0 is held at 1. The five
    // frames after completion add none.
    ASSERT_EQ(progress.size(), 7u);
    for (size_t i = 1; i < progress.size(); ++i) EXPECT_GT(progress[i], progress[i - 1]);
    // The first report is 0.3 / 2.0, so the first frame after AddTimer counts in full.
    EXPECT_NEAR(progress.front(), 0.15f, 1e-5f);
}

TEST_F(TimerTest, ALoopingTimerStartsOverFromItsCompletionFrame) {
    std::vector<double> at;
    TimerUtil::AddTimer(1.0f, "loop", true)->OnCompleted([&] { at.push_back(engine::Time::GameTime()); });
    // At 0.4 s a frame the third frame is the first past 1.0 s. Elapsed time then restarts from
    // zero, giving 1.2, 2.4 and 3.6; at 4.0 the fourth round is one frame old.
    Frames(10, 0.4f);  // 0.4 .. 4.0
    ASSERT_EQ(at.size(), 3u);
    EXPECT_NEAR(at[0], 1.2, 1e-5);
    EXPECT_NEAR(at[1], 2.4, 1e-5);  // not 2.0: lateness is dropped
    EXPECT_NEAR(at[2], 3.6, 1e-5);
    EXPECT_TRUE(TimerUtil::HasTimer("loop"));
}

TEST_F(TimerTest, PauseAndResumeContinueFromTheElapsedValue) {
    // A negative time stands for not completed yet, which the EXPECT_LT below relies on.
    double doneAt = -1;
    auto t = TimerUtil::AddTimer(2.0f, "p")->OnCompleted([&] { doneAt = engine::Time::GameTime(); });
    Frames(5, 0.1f);  // 0.5 s
    TimerUtil::PauseTimer("p");
    EXPECT_TRUE(t->IsPause());
    Frames(100, 0.1f);  // 10 s paused
    EXPECT_NEAR(t->TimePassed(), 0.5f, 1e-4f);
    TimerUtil::ResumTimer("p");
    // Fourteen frames bring 0.5 s to 1.9 s, still short of 2.0. The two after that leave a spare
    // frame in case the float sum of 0.1 steps lands just under the limit.
    Frames(14, 0.1f);
    EXPECT_LT(doneAt, 0);
    Frames(2, 0.1f);
    EXPECT_NEAR(doneAt, 12.0, 0.11);  // resumed at 10.5, 1.5 s left
}

TEST_F(TimerTest, FlagOperationsActOnTheOldestTimer) {
    engine::LogCapture log;
    auto first = TimerUtil::AddTimer(1.0f, "same");
    auto second = TimerUtil::AddTimer(1.0f, "same");
    // A repeated flag is reported, but the second timer is still added and runs.
    EXPECT_TRUE(log.Contains("【TimerTrigger（容错）】:存在相同的标识符【same】！"));
    TimerUtil::PauseTimer("same");
    EXPECT_TRUE(first->IsPause());
    EXPECT_FALSE(second->IsPause());
    TimerUtil::DelTimer("same");
    EXPECT_TRUE(first->IsFinish());
    EXPECT_FALSE(second->IsFinish());
    // The flag is still found because the second timer carries it too.
    EXPECT_TRUE(TimerUtil::HasTimer("same"));
    TimerUtil::DelTimer("none");
    EXPECT_TRUE(log.Contains("【TimerTrigger（容错）】:定时器已完成触发或无此定时器！---Flag【none】。"));
    // The first timer was ended by DelTimer, so it gives the already-over message; the second is
    // running and was never paused, so it gives a different one.
    first->SetIsPause(false);
    EXPECT_TRUE(log.Contains("【TimerTrigger（容错）】:计时已经结束！"));
    second->SetIsPause(false);
    EXPECT_TRUE(log.Contains("【TimerTrigger（容错）】:计时并未处于暂停状态！"));
    first->Setloop(true);
    EXPECT_TRUE(log.Contains("【TimerTrigger（容错）】:定时器已失效,设置Loop Fail！"));
}

TEST_F(TimerTest, TheFirstCallbackOfEachKindStays) {
    engine::LogCapture log;
    std::vector<int> which;
    // The rejected second registration still returns the timer, otherwise the chain could not go
    // on.
    TimerUtil::AddTimer(0.1f)
        ->OnCompleted([&] { which.push_back(1); })
        ->OnCompleted([&] { which.push_back(2); })
        ->OnUpdated([](float) {})
        ->OnUpdated([](float) {});
    Frames(2, 0.1f);
    EXPECT_EQ(which, std::vector<int>{1});
    EXPECT_TRUE(log.Contains("【TimerTrigger（容错）】:定时器已注册了Completed事件,请整合！"));
    EXPECT_TRUE(log.Contains("【TimerTrigger（容错）】:定时器已注册了Update事件，请整合！"));
}

TEST_F(TimerTest, SetloopFalseInsideTheCompletionEndsALoopingTimer) {
    int completed = 0;
    TimerUtil::Ptr t = TimerUtil::AddTimer(0.5f, "l", true);
    // The callback captures a raw pointer, so the timer does not hold a callback that holds a Ptr
    // back to it.
    TimerUtil* raw = t.get();
    t->OnCompleted([&, raw] {
        ++completed;
        raw->Setloop(false);
    });
    // One second is long enough for two rounds of 0.5 s, so a count of one shows that clearing the
    // loop inside the completion takes effect for that same completion.
    Frames(10, 0.1f);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(TimerUtil::HasTimer("l"));
}

TEST_F(TimerTest, EmptyFlagsDifferAndAreNotDuplicates) {
    engine::LogCapture log;
    auto a = TimerUtil::AddTimer(1.0f);
    // Passing an empty flag acts like passing none: each timer gets its own non-empty flag, so the
    // two never clash.
    auto b = TimerUtil::AddTimer(1.0f, "");
    EXPECT_FALSE(a->Flag().empty());
    EXPECT_NE(a->Flag(), b->Flag());
    EXPECT_FALSE(log.Contains("存在相同的标识符"));
}

TEST_F(TimerTest, RealTimeTimersIgnoreTheTimeScale) {
    int game = 0, real = 0;
    TimerUtil::AddTimer(0.5f, "game")->OnCompleted([&] { ++game; });
    TimerUtil::AddTimer(0.5f, "real", false, true)->OnCompleted([&] { ++real; });
    // With a scale of 0 game time stands still while real time goes on, so only the timer created
    // with the last argument true reaches 0.5 s.
    engine::Time::SetTimeScale(0);
    Frames(10, 0.1f);
    EXPECT_EQ(game, 0);
    EXPECT_EQ(real, 1);
    engine::Time::SetTimeScale(1);
    // The game timer gathered nothing while the scale was 0 and needs its whole 0.5 s now; the
    // sixth frame is a spare.
    Frames(6, 0.1f);
    EXPECT_EQ(game, 1);
}

// Gives delegates an object and a method to be compared by, which lambdas would not.
struct Owner {
    int done = 0;
    void Done() { ++done; }
    void Progress(float) {}
};

TEST_F(TimerTest, DelTimerByTheSameHandlerOfTheSameObject) {
    engine::LogCapture log;
    Owner o, other;
    TimerUtil::AddTimer(1.0f, "a")->OnCompleted(qorvi::MakeDelegate(&o, &Owner::Done, "Done"));
    TimerUtil::AddTimer(1.0f, "b")->OnUpdated(qorvi::MakeDelegate(&o, &Owner::Progress, "Progress"));
    // The same method on another object must not match. The third MakeDelegate argument is the
    // name that appears in the message.
    TimerUtil::DelTimer(qorvi::MakeDelegate(&other, &Owner::Done, "Done"));
    EXPECT_TRUE(log.Contains("【TimerTrigger（容错）】:定时器已完成触发或无此定时器！---方法名：【Done】。"));
    EXPECT_TRUE(TimerUtil::HasTimer("a"));
    // The name is left out here and the timer is still found, so matching rests on object and
    // method alone. The next deletion shows that update handlers are searched as well.
    TimerUtil::DelTimer(qorvi::MakeDelegate(&o, &Owner::Done));
    EXPECT_FALSE(TimerUtil::HasTimer("a"));
    TimerUtil::DelTimer(qorvi::MakeDelegate(&o, &Owner::Progress));
    EXPECT_FALSE(TimerUtil::HasTimer("b"));
    Frames(15, 0.1f);
    EXPECT_EQ(o.done, 0);
}

TEST_F(TimerTest, ATimerEndedFromItsOwnCallbacks) {
    int completed = 0, progressed = 0;
    TimerUtil::AddTimer(0.3f, "self")->OnUpdated([&](float) {
        ++progressed;
        TimerUtil::DelTimer("self");
    })->OnCompleted([&] { ++completed; });
    auto t = TimerUtil::AddTimer(0.1f, "done");
    // t is captured by reference, so it has to stay alive until the frames below have run.
    // Deleting a timer inside its own completion must neither run it twice nor leave it in the
    // list.
    t->OnCompleted([&] { TimerUtil::DelTimer(t); ++completed; });
    Frames(5, 0.1f);
    EXPECT_EQ(progressed, 1);
    EXPECT_EQ(completed, 1);  // only the second timer's
    EXPECT_EQ(TimerUtil::Count(), 0u);
}

TEST_F(TimerTest, AFailingCallbackIsLoggedAndTheOtherTimersRun) {
    engine::LogCapture log(engine::LogLevel::Error);
    int ran = 0;
    // The throwing timer is added first, so the count of the second one shows that the exception
    // was held back to its own timer.
    TimerUtil::AddTimer(0.1f, "bad")->OnCompleted([] { throw std::runtime_error("boom"); });
    TimerUtil::AddTimer(0.1f, "good")->OnCompleted([&] { ++ran; });
    Frames(2, 0.1f);
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(log.Contains("boom"));
    EXPECT_FALSE(TimerUtil::HasTimer("bad"));
}

TEST_F(TimerTest, TheDriverIsRecreatedByTheNextTimer) {
    int a = 0, b = 0;
    TimerUtil::AddTimer(0.2f, "a")->OnCompleted([&] { ++a; });
    // Adding a timer creates a scene object with this name, and that object advances the timers.
    auto* driver = engine::SceneObject::Find("TimerDriver");
    ASSERT_NE(driver, nullptr);
    engine::Object::DestroyImmediate(driver);
    Frames(5, 0.1f);
    EXPECT_EQ(a, 0);  // nothing advances without the driver
    TimerUtil::AddTimer(0.2f, "b")->OnCompleted([&] { ++b; });
    Frames(5, 0.1f);
    // Timer a outlived its driver in the list, so the driver created for b advances both.
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
}

}  // namespace
