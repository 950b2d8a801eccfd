/*
 * Checks four ways of keeping a single instance: a plain object, two kinds of scene component and
 * a component that outlives scene loads. The scene kinds look for an existing component and create
 * a named object if there is none. The persistent kind also runs Init and UnInit, rejects a second
 * instance and stops creating once the loop has quit. Its instance is static state, so its tests
 * use separate types and reset their counters.
 */
#include "foundation/PersistentSingleton.h"
#include "foundation/SceneNormalSingleton.h"
#include "foundation/SceneSingleton.h"
#include "foundation/Singleton.h"

#include <gtest/gtest.h>

#include "engine/app/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"

namespace {

struct Plain : qorvi::Common::Singleton<Plain> {
    static inline int constructed = 0;
    Plain() { ++constructed; }
};

TEST(Singleton, CreatedOnceOnFirstRead) {
    Plain& a = Plain::Instance();
    Plain& b = Plain::Instance();
    EXPECT_EQ(&a, &b);
    // The count covers the whole process, so it stays 1 whichever test reads the instance first.
    EXPECT_EQ(Plain::constructed, 1);
}

TEST(Singleton, TraceWritesOneUnformattedLine) {
    engine::Log::SetStderr(false);
    engine::LogCapture log;
    Plain::Instance().Trace("Plain", "value {0}", LogType::Warning);
    // The Assert type writes nothing, which is why one line is expected from two calls.
    Plain::Instance().Trace("Plain", "nothing", LogType::Assert);
    // Restored before the ASSERT below, which would leave the test early on failure.
    engine::Log::SetStderr(true);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, engine::LogLevel::Warning);
    // rfind with position 0 tests for a prefix. The placeholder stays as it is, and whatever
    // follows the comma is left open.
    EXPECT_EQ(log.Lines()[0].text.rfind("Plain value {0}, ", 0), 0u) << log.Lines()[0].text;
}

class Finder : public qorvi::Common::SceneSingleton<Finder> {};
class NormalFinder : public qorvi::Common::SceneNormalSingleton<NormalFinder> {};

// Looks at root objects of the active scene alone; children and objects kept in another scene are
// not counted.
int CountNamed(const std::string& name) {
    int n = 0;
    for (auto* o : engine::SceneManager::GetActiveScene()->GetRootObjects()) n += o->Name() == name;
    return n;
}

TEST(SceneSingleton, FindsTheComponentAlreadyInTheScene) {
    engine::Loop loop(engine::ManualClock{});
    auto* placed = engine::SceneObject::Create("Placed")->AddComponent<Finder>();
    EXPECT_EQ(Finder::Instance(), placed);
    EXPECT_EQ(Finder::Instance(), placed);
    // Zero shows that the placed component was used and no extra object was made for it.
    EXPECT_EQ(CountNamed("Finder"), 0);
}

TEST(SceneSingleton, CreatesOneObjectNamedAfterTheTypeAndAgainAfterItsDestruction) {
    engine::Loop loop(engine::ManualClock{});
    Finder* first = Finder::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Owner()->Name(), "Finder");
    EXPECT_EQ(Finder::Instance(), first);
    EXPECT_EQ(CountNamed("Finder"), 1);
    engine::Object::DestroyImmediate(first->Owner());
    Finder* second = Finder::Instance();
    ASSERT_NE(second, nullptr);
    // Not compared with first, whose address may be used again. The stored instance must be
    // recognised as dead, otherwise the old pointer would come back.
    EXPECT_TRUE(second->IsAlive());
    EXPECT_EQ(CountNamed("Finder"), 1);
}

TEST(SceneNormalSingleton, BehavesLikeTheSceneSingleton) {
    engine::Loop loop(engine::ManualClock{});
    NormalFinder* made = NormalFinder::Instance();
    EXPECT_EQ(made->Owner()->Name(), "NormalFinder");
    EXPECT_EQ(NormalFinder::Instance(), made);
}

// Each number makes a distinct type with its own stored instance and counters, so an instance left
// by one test is unknown to the next. The test bodies still reset the counters, which keeps
// repeated runs correct.
template <int N>
class Kept : public PersistentSingleton<Kept<N>> {
public:
    static inline int inits = 0, uninits = 0;

protected:
    void Init() override { ++inits; }
    void UnInit() override { ++uninits; }
};

class PersistentTest : public testing::Test {
protected:
    void SetUp() override { engine::Log::SetStderr(false); }
    void TearDown() override { engine::Log::SetStderr(true); }
};

TEST_F(PersistentTest, SurvivesSceneLoadsAndRunsInitOnce) {
    using K = Kept<1>;
    engine::Loop loop(engine::ManualClock{});
    K::inits = K::uninits = 0;
    engine::SceneManager::RegisterBuilder("Other", [](engine::Scene&) {});
    K* k = K::Instance();
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->Owner()->Name(), "Kept<1>");
    EXPECT_EQ(K::inits, 1);
    engine::SceneManager::LoadScene("Other");
    // The check comes after a frame so that the scene change has taken effect; the instance must
    // still be there without a second Init.
    loop.Step(0.02f);
    EXPECT_TRUE(k->IsAlive());
    EXPECT_EQ(K::Instance(), k);
    EXPECT_EQ(K::inits, 1);
}

TEST_F(PersistentTest, ASecondInstanceDestroysItsOwnObject) {
    using K = Kept<2>;
    engine::Loop loop(engine::ManualClock{});
    K::inits = K::uninits = 0;
    engine::LogCapture log(engine::LogLevel::Error);
    auto* first = engine::SceneObject::Create("First")->AddComponent<K>();
    auto* secondObject = engine::SceneObject::Create("Second");
    secondObject->AddComponent<K>();
    // A handle can still be asked about the object after its destruction, which a raw pointer
    // could not.
    engine::Handle<engine::SceneObject> second = secondObject;
    loop.Step(0.02f);
    EXPECT_FALSE(second.IsAlive());
    EXPECT_TRUE(first->IsAlive());
    EXPECT_EQ(log.Count("SecondVarnok Tips: already has one"), 1u);
    EXPECT_TRUE(K::IsExist());
    // The rejected component must notice that it is not the stored one. Otherwise its end would
    // clear the instance and run UnInit for the first.
    EXPECT_EQ(K::Instance(), first);
    EXPECT_EQ(K::inits, 1);
    EXPECT_EQ(K::uninits, 0);  // the second one's end leaves the instance alone
}

TEST_F(PersistentTest, DestroyRunsUnInitOnceAndClearsTheStore) {
    using K = Kept<3>;
    engine::Loop loop(engine::ManualClock{});
    K::inits = K::uninits = 0;
    K::Destroy();  // nothing stored: nothing happens
    EXPECT_EQ(K::uninits, 0);
    K* k = K::Instance();
    engine::Handle<engine::SceneObject> object = k->Owner();
    K::Destroy();
    // The store is empty at once, while the object itself is checked after the next frame.
    EXPECT_FALSE(K::IsExist());
    loop.Step(0.02f);
    EXPECT_FALSE(object.IsAlive());
    // Destroy and the end of the object both lead to UnInit, so one of them has to find the work
    // already done.
    EXPECT_EQ(K::uninits, 1);
}

TEST_F(PersistentTest, DestroyingTheObjectRunsUnInit) {
    using K = Kept<4>;
    engine::Loop loop(engine::ManualClock{});
    K::inits = K::uninits = 0;
    K* k = K::Instance();
    // The other way in: the object is destroyed directly, and the component has to clear the store
    // by itself.
    engine::Object::DestroyImmediate(k->Owner());
    EXPECT_FALSE(K::IsExist());
    EXPECT_EQ(K::uninits, 1);
}

TEST_F(PersistentTest, AfterTheQuitNoticeNothingIsCreated) {
    using K = Kept<5>;
    engine::Loop loop(engine::ManualClock{});
    K::inits = K::uninits = 0;
    K* k = K::Instance();
    loop.Quit();
    EXPECT_EQ(K::Instance(), k);  // the last instance
    engine::Object::DestroyImmediate(k->Owner());
    // With the old instance gone, null comes back instead of a new object, so callers must expect
    // null while the program shuts down.
    EXPECT_EQ(K::Instance(), nullptr);
    EXPECT_EQ(CountNamed("Kept<5>"), 0);
    // The quit notice is kept beyond this loop, so it is cleared for whatever runs later in the
    // same process.
    K::ResetShutdownForTests();
}

}  // namespace
