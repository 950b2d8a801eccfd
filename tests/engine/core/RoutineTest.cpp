/*
 * Checks the parts of the loop that run code later: coroutine routines with their waits, timers,
 * Invoke, delayed destroys and posts to the main thread. Each test starts some work, moves the
 * clock by hand with loop.Step and looks at counters or logs that the work writes through pointers
 * or references. Those locals therefore have to outlive the work. Waits follow game time, real
 * time, frames, fixed steps or a condition, and work tied to a component or object ends with it.
 */
#include <functional>

#include "engine/core/AsyncOperation.h"
#include "engine/core/MainThread.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/core/Timers.h"
#include "tests/engine/core/CoreFixture.h"

using namespace engine;

namespace {

// An empty component, there to own routines and invokes.
struct Host : Component {};

// The awaiter is taken by value so that it lives in the coroutine's frame across the suspension.
// The flag is a pointer to the caller's variable, which must outlive the routine.
Routine AwaitThen(WaitAwaiter wait, bool* done) {
    co_await std::move(wait);
    *done = true;
}

struct WaitCase {
    const char* name;
    // A factory and not a ready awaiter: the test calls it once the loop exists and the time scale
    // is set.
    std::function<WaitAwaiter()> wait;
    float timeScale;
    int frames;
    float dt;
    // The expected state after exactly the given number of frames of dt seconds each.
    bool resumed;
};

class RoutineWaits : public CoreTest, public testing::WithParamInterface<WaitCase> {};

}  // namespace

// The routine runs up to its wait inside StartRoutine, then the frames are stepped and the flag is
// read once. Pairs of cases one frame apart pin down the frame in which a wait ends.
TEST_P(RoutineWaits, ResumeWhenTheirConditionHolds) {
    const WaitCase& c = GetParam();
    auto* host = SceneObject::Create("host")->AddComponent<Host>();
    Time::SetTimeScale(c.timeScale);
    bool done = false;
    host->StartRoutine(AwaitThen(c.wait(), &done));
    EXPECT_FALSE(done) << "never resumes before the first frame";
    for (int i = 0; i < c.frames; ++i) loop.Step(c.dt);
    EXPECT_EQ(done, c.resumed);
}

// With 0.3 s frames a wait of one second is open after three (0.9) and over after four (1.2). At
// half speed a frame counts 0.15 s, so six give 0.9 and seven give 1.05. At time scale 0 game
// seconds and fixed steps stand still, while real seconds and NextFrame go on.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RoutineWaits,
    testing::Values(
        WaitCase{"NextFrame", [] { return NextFrame(); }, 1, 1, 0.01f, true},
        WaitCase{"NextFrameFrozen", [] { return NextFrame(); }, 0, 1, 0.01f, true},
        WaitCase{"GameSecondsEarly", [] { return Seconds(1.0); }, 1, 3, 0.3f, false},
        WaitCase{"GameSecondsDue", [] { return Seconds(1.0); }, 1, 4, 0.3f, true},
        WaitCase{"GameSecondsFrozen", [] { return Seconds(1.0); }, 0, 20, 0.3f, false},
        WaitCase{"GameSecondsHalfSpeed", [] { return Seconds(1.0); }, 0.5f, 6, 0.3f, false},
        WaitCase{"GameSecondsHalfSpeedDue", [] { return Seconds(1.0); }, 0.5f, 7, 0.3f, true},
        WaitCase{"RealSecondsFrozenGame", [] { return RealSeconds(1.0); }, 0, 4, 0.3f, true},
        WaitCase{"RealSecondsEarly", [] { return RealSeconds(1.0); }, 0, 3, 0.3f, false},
        WaitCase{"ZeroSecondsWaitsAFrame", [] { return Seconds(0); }, 1, 1, 0.01f, true},
        WaitCase{"EndOfFrame", [] { return EndOfFrame(); }, 1, 1, 0.01f, true},
        WaitCase{"FixedStep", [] { return NextFixedStep(); }, 1, 1, 0.02f, true},
        WaitCase{"FixedStepNeedsAStep", [] { return NextFixedStep(); }, 1, 1, 0.01f, false},
        WaitCase{"FixedStepFrozen", [] { return NextFixedStep(); }, 0, 5, 0.02f, false},
        WaitCase{"UntilTrue", [] { return WaitUntil([] { return Time::FrameCount() >= 3; }); }, 1, 3, 0.01f, true},
        WaitCase{"UntilNotYet", [] { return WaitUntil([] { return Time::FrameCount() >= 3; }); }, 1, 2, 0.01f, false},
        WaitCase{"WhileTrue", [] { return WaitWhile([] { return Time::FrameCount() < 3; }); }, 1, 2, 0.01f, false}),
    [](const testing::TestParamInfo<WaitCase>& i) { return std::string(i.param.name); });

TEST_F(CoreTest, EndOfFrameResumesAfterLateUpdateOfTheSameFrame) {
    struct Probe : Component {
        std::vector<std::string>* log = nullptr;
        void Update() override {
            // Frame numbers start at 1, so frame 1 passes without a routine and the wait begins
            // midway through frame 2, before that frame's LateUpdate.
            if (Time::FrameCount() == 2) StartRoutine(Wait(log));
        }
        void LateUpdate() override { log->push_back("late" + std::to_string(Time::FrameCount())); }
        Routine Wait(std::vector<std::string>* l) {
            co_await EndOfFrame();
            l->push_back("eof" + std::to_string(Time::FrameCount()));
        }
    };
    std::vector<std::string> log;
    // The log has to be set before the first step, because LateUpdate uses the pointer without a
    // check.
    SceneObject::Create("p")->AddComponent<Probe>()->log = &log;
    loop.Step(0.01f);
    loop.Step(0.01f);
    EXPECT_EQ(log, (std::vector<std::string>{"late1", "late2", "eof2"}));
}

TEST_F(CoreTest, NestedRoutineRunsInsideItsParentAndAnAsyncOperationIsAwaited) {
    auto* host = SceneObject::Create("host")->AddComponent<Host>();
    std::vector<std::string> log;
    auto op = AsyncOperation::Create();
    // The log comes in as a parameter because parameters are kept in the coroutine's frame,
    // whereas captures stay in the lambda object.
    auto child = [](std::vector<std::string>* l) -> Routine {
        l->push_back("child start");
        co_await NextFrame();
        co_await NextFrame();
        l->push_back("child end");
    };
    // Reaches child through a reference capture, so both lambdas must stay alive until the routine
    // ends; as locals of the test they do.
    auto parent = [&](std::vector<std::string>* l, std::shared_ptr<AsyncOperation> pending) -> Routine {
        co_await child(l);
        l->push_back("parent after child " + std::to_string(Time::FrameCount()));
        co_await pending;
        l->push_back("parent after op " + std::to_string(Time::FrameCount()));
    };
    RoutineHandle h = host->StartRoutine(parent(&log, op));
    // Starting the parent runs straight through into the child up to its first wait, before any
    // frame.
    EXPECT_EQ(log, (std::vector<std::string>{"child start"}));
    loop.Step(0.01f);
    loop.Step(0.01f);
    // The child ends in frame 2 and the parent goes on in that same frame, with no extra frame for
    // the hand-over.
    EXPECT_EQ(log.back(), "parent after child 2");
    loop.Step(0.01f);
    EXPECT_TRUE(h.IsRunning());
    // The post is run by the next step, and the routine waiting on the operation resumes within
    // that frame, number 4.
    MainThread::Post([op] { op->Complete(); });
    loop.Step(0.01f);
    EXPECT_EQ(log.back(), "parent after op 4");
    EXPECT_FALSE(h.IsRunning());
}

TEST_F(CoreTest, RoutinesStopByHandleOnDeactivationAndWhenTheyThrow) {
    auto* host = SceneObject::Create("host")->AddComponent<Host>();
    // Counts once on start and once for each frame it is resumed in. After two frames b is 3,
    // while a, stopped after the first, stays at 2.
    auto counter = [](int* n) -> Routine {
        for (;;) {
            ++*n;
            co_await NextFrame();
        }
    };
    int a = 0, b = 0;
    RoutineHandle ha = host->StartRoutine(counter(&a));
    RoutineHandle hb = host->StartRoutine(counter(&b));
    loop.Step(0.01f);
    ha.Stop();
    loop.Step(0.01f);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 3);
    // Deactivating the object ends its routines for good: the handle reports not running, and the
    // count stays put.
    host->Owner()->SetActive(false);
    loop.Step(0.01f);
    EXPECT_EQ(b, 3);
    EXPECT_FALSE(hb.IsRunning());
    EXPECT_FALSE(host->StartRoutine(counter(&b)).IsRunning()) << "no routines on an inactive object";
    host->Owner()->SetActive(true);
    LogCapture log;
    auto thrower = []() -> Routine {
        // The wait moves the throw into loop.Step. The step must return normally, with the routine
        // ended and the message in the log.
        co_await NextFrame();
        throw std::runtime_error("bad sample");
    };
    RoutineHandle ht = host->StartRoutine(thrower());
    loop.Step(0.01f);
    EXPECT_FALSE(ht.IsRunning());
    EXPECT_TRUE(log.Contains("bad sample"));
}

TEST_F(CoreTest, ARoutineCanStopItselfAndDestroyItsOwner) {
    auto* host = SceneObject::Create("host")->AddComponent<Host>();
    int after = 0;
    // Uses h just once, before destroying its owner. The second wait must not resume, as the
    // counter would show.
    auto selfKill = [](Host* h, int* n) -> Routine {
        co_await NextFrame();
        Object::DestroyImmediate(h->Owner());
        co_await NextFrame();
        ++*n;
    };
    // A handle can still be tested after the destroy, when the raw host pointer no longer may be
    // used.
    Handle<Host> hh = host;
    host->StartRoutine(selfKill(host, &after));
    loop.Step(0.01f);
    loop.Step(0.01f);
    EXPECT_FALSE(hh);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(loop.RoutineCount(), 0);
}

// ---------------------------------------------------------------- timers and Invoke

TEST_F(CoreTest, IntervalTimersTickAfterOnePeriodOrAfterTheirFirstDelay) {
    // Without a first delay the first tick comes after one full period, at 5 s. With a first delay
    // of 3 and a period of 10 the ticks fall at 3, 13 and 23, and the next, at 33, is past the
    // end.
    std::vector<double> heartbeat, roster;
    Timers::Every(5, [&] { heartbeat.push_back(Time::GameTime()); });
    Timers::Every(10, [&] { roster.push_back(Time::GameTime()); }, 3);
    // Half seconds add up exactly in binary, which lets the tick times be compared for equality.
    for (int i = 0; i < 50; ++i) loop.Step(0.5f);  // 25 s
    EXPECT_EQ(heartbeat, (std::vector<double>{5, 10, 15, 20, 25}));
    EXPECT_EQ(roster, (std::vector<double>{3, 13, 23}));
}

TEST_F(CoreTest, TimerStoppedFromItsOwnTickAndOwnedTimersDieWithTheOwner) {
    int ticks = 0;
    // Declared ahead of the timer because the callback captures it by reference and reads it at
    // the second tick, long after the assignment.
    TimerId id;
    id = Timers::Every(1, [&] {
        if (++ticks == 2) Timers::Stop(id);
    });
    auto* owner = SceneObject::Create("o");
    int owned = 0;
    // The first delay of -1 means one period here: two seconds of game time give two ticks.
    Timers::Every(1, [&] { ++owned; }, -1, TimeKind::Game, owner);
    Time::SetTimeScale(0);
    int unscaled = 0;
    Timers::After(1, [&] { ++unscaled; }, TimeKind::Unscaled);
    for (int i = 0; i < 2; ++i) loop.Step(1);
    EXPECT_EQ(ticks, 0) << "game-time timers wait while time is frozen";
    EXPECT_EQ(unscaled, 1);
    Time::SetTimeScale(1);
    for (int i = 0; i < 2; ++i) loop.Step(1);
    // From here on three more seconds pass, yet both counts stay at 2: one timer stopped itself,
    // the other went with its owner.
    Object::DestroyImmediate(owner);
    for (int i = 0; i < 3; ++i) loop.Step(1);
    EXPECT_EQ(ticks, 2);
    EXPECT_FALSE(Timers::IsRunning(id));
    EXPECT_EQ(owned, 2);
}

TEST_F(CoreTest, InvokeRunsOnGameTimeAndIsCancelledWithItsComponent) {
    auto* host = SceneObject::Create("host")->AddComponent<Host>();
    int once = 0, rep = 0, named = 0;
    host->Invoke([&] { ++once; }, 1.0f);
    // First due at 0.5 s and then at 1.5 s, so it has run once when the first second is over.
    host->InvokeRepeating([&] { ++rep; }, 0.5f, 1.0f, "rep");
    host->RegisterMethod("Hello", [&] { ++named; });
    host->Invoke("Hello", 0.2f);
    EXPECT_TRUE(host->IsInvoking("rep"));
    for (int i = 0; i < 10; ++i) loop.Step(0.1f);  // 1.0 s
    EXPECT_EQ(once, 1);
    EXPECT_EQ(rep, 1);
    EXPECT_EQ(named, 1);
    host->CancelInvoke("rep");
    EXPECT_FALSE(host->IsInvoking("rep"));
    // Due after 0.1 s, so the next step brings rep to 2. The cancelled one would not have been due
    // before 1.5 s and cannot account for it.
    host->InvokeRepeating([&] { ++rep; }, 0.1f, 0.1f);
    loop.Step(0.1f);
    EXPECT_EQ(rep, 2);
    Object::DestroyImmediate(host);
    loop.Step(0.1f);
    EXPECT_EQ(rep, 2);
}

TEST_F(CoreTest, ADerivedAsyncOperationIsAwaitedDirectly) {
    struct Download : AsyncOperation {
        std::string body;
    };
    auto op = std::make_shared<Download>();
    std::string got;
    // The routine holds its own shared pointer, typed as Download, so the body can be read after
    // the wait without a cast.
    auto wait = [](std::shared_ptr<Download> d, std::string* out) -> Routine {
        co_await d;
        *out = d->body;
    };
    Routines::Start(wait(op, &got));
    loop.Step(0.1f);
    // The result is stored before Complete, so it is there whenever the routine resumes.
    op->body = "ok";
    op->Complete();
    EXPECT_TRUE(got.empty()) << "resumes on the loop's next frame, not inside Complete";
    loop.Step(0.1f);
    EXPECT_EQ(got, "ok");
}

TEST_F(CoreTest, DelayedDestroyWaitsForGameTime) {
    auto* o = SceneObject::Create("o");
    Handle<SceneObject> h = o;
    Object::Destroy(o, 1.0f);
    loop.Step(0.6f);
    EXPECT_TRUE(h);
    // The object stays usable at 0.6 s but already reports the pending destroy; at 1.2 s the delay
    // of one second is over.
    EXPECT_TRUE(h->IsDestroyPending());
    loop.Step(0.6f);
    EXPECT_FALSE(h);
}

// A plain TEST, because the fixture brings a loop of its own and this case needs one loop to end
// before the next begins. The inner block sets that order.
TEST(CoreLoopShutdown, PostsLeftAtShutdownAreDroppedNotRunByTheNextLoop) {
    Log::SetStderr(false);
    int ran = 0;
    {
        Loop first{ManualClock{}};
        MainThread::Post([&] { ++ran; });
    }
    Loop second{ManualClock{}};
    second.Step(0.1f);
    EXPECT_EQ(ran, 0);
}
