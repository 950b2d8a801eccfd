/*
 * Steps the engine core by hand and checks lifecycle order, destruction, lookup, time, posted
 * actions and frame pacing. The lifecycle tests build objects, clear the shared journal, step the
 * loop and compare the entries with the expected list, so the order of those calls matters. Time,
 * the active scene and the main-thread queue are reached through static calls, and checks such as
 * a frame count of 2 after two steps rely on the new loop each test gets. The two pacing tests
 * build their own loop outside the fixture.
 */
#include <algorithm>
#include <stdexcept>
#include <thread>

#include "engine/core/MainThread.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "tests/engine/core/CoreFixture.h"

using namespace engine;
using Strings = std::vector<std::string>;

namespace {

Recorder* AddRecorder(SceneObject* o, std::string id) {
    // Awake/OnEnable run inside AddComponent, before the id is set; name them after.
    auto* r = o->AddComponent<Recorder>();
    r->id = std::move(id);
    return r;
}

}  // namespace

TEST_F(CoreTest, LifecycleRunsInEngineOrderAndAMidFrameAddStartsNextFrame) {
    auto& j = Recorder::Journal();
    j.clear();
    auto* o = SceneObject::Create("o");
    auto* a = AddRecorder(o, "A");
    AddRecorder(o, "B");
    j.clear();  // Awake/OnEnable were recorded as "?"; checked separately below
    a->onUpdate = [&](Recorder* self) {
        // Limited to the first frame, or every later Update would add another recorder.
        if (Time::FrameCount() == 1) AddRecorder(self->Owner(), "C");
    };
    loop.Step(0.02f);
    // C wakes inside A's Update, still named "?", but gets no Update or LateUpdate in this frame;
    // its Start opens the next one. A frame of 0.02 s holds exactly one fixed step.
    EXPECT_EQ(j, (Strings{"A:Start", "B:Start", "A:FixedUpdate", "B:FixedUpdate", "A:Update", "?:Awake",
                          "?:OnEnable", "B:Update", "A:LateUpdate", "B:LateUpdate"}));
    j.clear();
    loop.Step(0.02f);
    EXPECT_EQ(j, (Strings{"C:Start", "A:FixedUpdate", "B:FixedUpdate", "C:FixedUpdate", "A:Update", "B:Update",
                          "C:Update", "A:LateUpdate", "B:LateUpdate", "C:LateUpdate"}));
    j.clear();
    Object::Destroy(o);
    EXPECT_TRUE(j.empty()) << "destroy waits for the end of the frame";
    // A frame of zero length has no fixed step but still runs Update and LateUpdate. Destruction
    // follows them, with every OnDisable ahead of the first OnDestroy.
    loop.Step(0.0f);
    EXPECT_EQ(j, (Strings{"A:Update", "B:Update", "C:Update", "A:LateUpdate", "B:LateUpdate", "C:LateUpdate",
                          "A:OnDisable", "B:OnDisable", "C:OnDisable", "A:OnDestroy", "B:OnDestroy", "C:OnDestroy"}));
}

TEST_F(CoreTest, AwakeAndEnableWaitForAnInactiveObject) {
    auto& j = Recorder::Journal();
    auto* o = SceneObject::Create("o");
    o->SetActive(false);
    j.clear();
    auto* r = o->AddComponent<Recorder>();
    EXPECT_TRUE(j.empty());
    // Set while the object is inactive, so that Awake is already journalled under the right name.
    r->id = "R";
    o->SetActive(true);
    EXPECT_EQ(j, (Strings{"R:Awake", "R:OnEnable"}));
    j.clear();
    r->SetEnabled(false);
    loop.Step(0.001f);
    EXPECT_EQ(j, (Strings{"R:OnDisable"})) << "a disabled component neither starts nor updates";
    j.clear();
    // Start was held back while the component was disabled and comes now, after OnEnable and
    // before the first Update.
    r->SetEnabled(true);
    loop.Step(0.001f);
    EXPECT_EQ(j, (Strings{"R:OnEnable", "R:Start", "R:Update", "R:LateUpdate"}));
}

TEST_F(CoreTest, FixedStepsAccumulateFromFrameTime) {
    int fixed = 0;
    struct Counter : Component {
        int* n = nullptr;
        void FixedUpdate() override { ++*n; }
    };
    SceneObject::Create("o")->AddComponent<Counter>()->n = &fixed;
    for (int i = 0; i < 10; ++i) loop.Step(0.033f);  // 0.33 s of game time
    // 0.33 s holds 16 whole steps of 0.02 s, which is 0.32 s, and the 0.01 s left over is too
    // short for another. Losing the remainder of each 0.033 s frame would give only 10.
    EXPECT_EQ(fixed, 16);
    Time::SetTimeScale(0);
    loop.Step(1.0f);
    EXPECT_EQ(fixed, 16) << "no fixed steps while game time is frozen";
}

TEST_F(CoreTest, DestroyedObjectHandlesReadEmptyAndItsRoutinesStop) {
    auto* o = SceneObject::Create("car");
    auto* child = SceneObject::Create("wheel", o->GetTransform());
    auto* r = o->AddComponent<Recorder>();
    Handle<SceneObject> ho = o, hc = child;
    Handle<Recorder> hr = r;
    int ticks = 0;
    // The counter is passed as a parameter because a coroutine keeps its parameters in its own
    // frame, while captures would stay in the lambda object.
    auto routine = [](int* n) -> Routine {
        while (true) {
            ++*n;
            co_await NextFrame();
        }
    };
    RoutineHandle rh = r->StartRoutine(routine(&ticks));
    loop.Step(0.1f);
    // StartRoutine runs the body up to its first co_await, which is tick one; the frame resumes it
    // for tick two.
    EXPECT_EQ(ticks, 2);
    Object::Destroy(o);
    EXPECT_TRUE(ho && hc && hr) << "still there until the end of the frame";
    // Only the car was destroyed, but the wheel goes with it as its child.
    loop.Step(0.1f);
    EXPECT_FALSE(ho);
    EXPECT_FALSE(hc);
    EXPECT_FALSE(hr);
    EXPECT_TRUE(ho == nullptr);
    EXPECT_FALSE(rh.IsRunning());
    // Read after the destroying frame, in which the routine may still have ticked.
    const int at = ticks;
    loop.Step(0.1f);
    EXPECT_EQ(ticks, at);
    EXPECT_EQ(SceneManager::GetActiveScene()->RootCount(), 0);
}

TEST_F(CoreTest, DestroyingDuringUpdateTraversalIsSafe) {
    auto& j = Recorder::Journal();
    std::vector<Recorder*> rs;
    for (int i = 0; i < 4; ++i) rs.push_back(AddRecorder(SceneObject::Create("o" + std::to_string(i)), std::to_string(i)));
    loop.Step(0.01f);  // starts
    // 0 destroys itself and 2 at once, 1 asks for 3's end-of-frame destruction.
    Handle<SceneObject> two = rs[2]->Owner(), three = rs[3]->Owner();
    // Handles are captured rather than raw pointers, since they read empty once their object is
    // gone. Recorder 2 comes later in the same traversal, so its Update has to be dropped while
    // the loop is already under way.
    rs[0]->onUpdate = [&](Recorder* self) {
        Object::DestroyImmediate(two.Get());
        Object::DestroyImmediate(self->Owner());
    };
    rs[1]->onUpdate = [&](Recorder*) { Object::Destroy(three.Get()); };
    j.clear();
    loop.Step(0.01f);
    EXPECT_EQ(std::count(j.begin(), j.end(), "2:Update"), 0) << "destroyed at once: no more updates";
    // Recorder 1 asks for the destruction before 3 has had its turn, yet 3 still finishes the
    // whole frame.
    EXPECT_EQ(std::count(j.begin(), j.end(), "3:Update"), 1);
    EXPECT_EQ(std::count(j.begin(), j.end(), "3:LateUpdate"), 1);
    EXPECT_EQ(std::count(j.begin(), j.end(), "0:OnDestroy"), 1);
    EXPECT_FALSE(two);
    EXPECT_FALSE(three);
    // Objects 0, 2 and 3 are gone; only 1 is left.
    EXPECT_EQ(SceneManager::GetActiveScene()->RootCount(), 1);
}

TEST_F(CoreTest, FindSeesActiveObjectsUnlessAskedForInactiveOnes) {
    auto* root = SceneObject::Create("Map");
    auto* area = SceneObject::Create("Area", root->GetTransform());
    auto* car = SceneObject::Create("Car", area->GetTransform());
    car->SetTag("Player");
    car->AddComponent<Recorder>();
    // Switching off the middle object leaves the car's own flag on, so the lookups below have to
    // go by the state of its ancestors.
    area->SetActive(false);
    struct Case {
        const char* name;
        bool includeInactive;
        SceneObject* expected;
    };
    for (const Case& c : {Case{"Car", false, nullptr}, Case{"Car", true, car}, Case{"Map/Area/Car", false, nullptr},
                          Case{"Map/Area/Car", true, car}, Case{"Map", false, root}, Case{"Nope", true, nullptr}})
        EXPECT_EQ(SceneObject::Find(c.name, c.includeInactive), c.expected) << c.name << " " << c.includeInactive;
    EXPECT_EQ(FindObjectOfType<Recorder>(), nullptr);
    EXPECT_NE(FindObjectOfType<Recorder>(true), nullptr);
    EXPECT_EQ(SceneObject::FindWithTag("Player"), nullptr);
    EXPECT_EQ(SceneObject::FindWithTag("Player", true), car);
    // Unlike the scene-wide search, a search from a transform needs no flag to see inactive
    // children.
    EXPECT_EQ(root->GetTransform()->Find("Area/Car"), car->GetTransform()) << "child paths include inactive ones";
    EXPECT_EQ(root->GetTransform()->FindDeep("Car"), car->GetTransform());
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), nullptr);
    EXPECT_NE(root->GetComponentInChildren<Recorder>(true), nullptr);
    EXPECT_FALSE(car->ActiveInHierarchy());
    EXPECT_TRUE(car->ActiveSelf());
}

TEST_F(CoreTest, SiblingOrderCanBeReadAndChanged) {
    auto* p = SceneObject::Create("p");
    for (const char* n : {"a", "b", "c"}) SceneObject::Create(n, p->GetTransform());
    auto name = [&](int i) { return p->GetTransform()->GetChild(i)->Owner()->Name(); };
    // Moves "a" from the front to the end, giving b, c, a; the next move takes it from index 2
    // back to 0.
    p->GetTransform()->GetChild(0)->SetAsLastSibling();
    EXPECT_EQ(name(0) + name(1) + name(2), "bca");
    p->GetTransform()->GetChild(2)->SetSiblingIndex(0);
    EXPECT_EQ(name(0) + name(1) + name(2), "abc");
    EXPECT_EQ(p->GetTransform()->GetChild(1)->SiblingIndex(), 1);
}

TEST_F(CoreTest, PostFromAnotherThreadRunsOnTheNextFrameOnTheMainThread) {
    std::thread::id ranOn;
    int ran = 0;
    std::thread worker([&] { MainThread::Post([&] { ranOn = std::this_thread::get_id(); ++ran; }); });
    // Once the worker has been joined the action is certainly queued, so a count of 0 shows that
    // it waits for a frame and does not run on the posting thread.
    worker.join();
    EXPECT_EQ(ran, 0);
    loop.Step(0.01f);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    // A throwing action is logged; the others still run.
    LogCapture log;
    // Posted first, so that the second action runs only if the queue goes on after the exception.
    MainThread::Post([] { throw std::runtime_error("boom"); });
    MainThread::Post([&] { ++ran; });
    loop.Step(0.01f);
    EXPECT_EQ(ran, 2);
    EXPECT_TRUE(log.Contains("boom"));
}

TEST_F(CoreTest, GameTimeFreezesAtTimeScaleZeroAndIsReadableFromOtherThreads) {
    loop.Step(0.5f);
    Time::SetTimeScale(0);
    loop.Step(0.5f);
    EXPECT_DOUBLE_EQ(Time::GameTime(), 0.5);
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0);
    // Unscaled time adds both frames, 0.5 s and 0.5 s, while game time keeps only the one before
    // the freeze.
    EXPECT_DOUBLE_EQ(Time::UnscaledTime(), 1.0);
    EXPECT_DOUBLE_EQ(Time::RealtimeSinceStartup(), 1.0);
    EXPECT_EQ(Time::FrameCount(), 2);
    double seen = -1;
    std::thread([&] { seen = Time::GameTime(); }).join();
    EXPECT_DOUBLE_EQ(seen, 0.5);
}

TEST_F(CoreTest, ComponentsAreReachedByTypeAndByRegisteredName) {
    // The lookups by string depend on this registration; an unregistered name gives null and a log
    // line, as the end of the test shows.
    ComponentTypes::Register<Recorder>("Recorder");
    auto* o = SceneObject::Create("o");
    auto* child = SceneObject::Create("c", o->GetTransform());
    EXPECT_EQ(o->GetComponent("Recorder"), nullptr);
    Component* byName = o->GetOrAddComponent("Recorder");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(o->GetOrAddComponent<Recorder>(), byName);
    EXPECT_EQ(o->GetComponent<Recorder>(), byName);
    EXPECT_EQ(byName->TypeName(), "Recorder");
    auto* inChild = child->AddComponent<Recorder>();
    // The search upwards begins at the component's own object, so it finds itself before the
    // recorder on the parent.
    EXPECT_EQ(inChild->GetComponentInParent<Recorder>(), inChild);
    // The object itself is included: one recorder on it and one on the child.
    EXPECT_EQ(o->GetComponentsInChildren<Recorder>().size(), 2u);
    LogCapture log;
    EXPECT_EQ(o->AddComponent("NoSuchType"), nullptr);
    EXPECT_TRUE(log.Contains("NoSuchType"));
}

TEST_F(CoreTest, HostNoticesReachAwokenComponentsAndQuitIsSentOnce) {
    struct Listener : Component {
        std::vector<std::string> seen;
        void OnApplicationPause(bool p) override { seen.push_back(p ? "pause" : "resume"); }
        void OnApplicationFocus(bool f) override { seen.push_back(f ? "focus" : "blur"); }
        void OnApplicationQuit() override { seen.push_back("quit"); }
    };
    auto* l = SceneObject::Create("l")->AddComponent<Listener>();
    auto* hidden = SceneObject::Create("h");
    hidden->SetActive(false);
    auto* sleeper = hidden->AddComponent<Listener>();  // never awoken
    int quitting = 0;
    loop.Quitting().Add([&] { ++quitting; });
    loop.SendApplicationPause(true);
    loop.SendApplicationFocus(false);
    loop.SendApplicationPause(false);
    loop.Quit();
    // The second call changes nothing: the listener sees one "quit" and the Quitting event fires
    // once.
    loop.Quit();
    EXPECT_EQ(l->seen, (Strings{"pause", "blur", "resume", "quit"}));
    EXPECT_TRUE(sleeper->seen.empty());
    EXPECT_EQ(quitting, 1);
    EXPECT_TRUE(loop.QuitRequested());
}

// A loaded machine's sleeps overshoot; the loop makes the time up on the
// next frames instead of losing it every frame (10 ms late each sleep would
// give 23 fps instead of 30).
TEST(CoreLoop, RunUntilHoldsTheFrameRateWhenSleepsOvershoot) {
    Log::SetStderr(false);
    struct LateClock final : Clock {
        double now = 0;
        double Now() const override { return now; }
        // Moves the clock 10 ms further than asked, so the test takes no real time and each sleep
        // is late by the same amount.
        void SleepFor(double seconds) override { now += seconds + 0.010; }
    };
    Loop loop{std::make_unique<LateClock>()};
    Time::SetTargetFrameRate(30);
    const std::int64_t before = Time::FrameCount();
    // With no condition to meet, the run ends at its 10 s limit and returns false. At 30 frames a
    // second that is 300 frames, give or take one at the edges.
    EXPECT_FALSE(loop.RunUntil(nullptr, 10.0));
    EXPECT_NEAR(double(Time::FrameCount() - before), 300.0, 1.0);
}

TEST(CoreLoop, RunKeepsTheTargetFrameRateUntilQuit) {
    Log::SetStderr(false);
    Loop loop{ManualClock{}};  // Run sleeps on the manual clock: the frame pacing is exact
    struct Quitter : Component {
        Loop* loop = nullptr;
        void Update() override {
            // Quits from inside a frame, which is still completed and counted.
            if (Time::FrameCount() == 60) loop->Quit();
        }
    };
    Time::SetTargetFrameRate(20);
    SceneObject::Create("q")->AddComponent<Quitter>()->loop = &loop;
    loop.Run();
    EXPECT_EQ(Time::FrameCount(), 60);
    // The sleep after the 60th frame still takes place, so the clock reads 60 intervals of 0.05 s,
    // or 3.0 s, while the frames themselves add up to 59, or 2.95 s.
    EXPECT_NEAR(Time::RealtimeSinceStartup(), 60 / 20.0, 1e-6);
    EXPECT_NEAR(Time::UnscaledTime(), 59 / 20.0, 1e-6) << "the first frame is 0 s long";
}
