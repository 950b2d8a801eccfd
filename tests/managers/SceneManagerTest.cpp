/*
 * Drives the scene stack through opening and going back, and checks how the parameter text given
 * to an opened scene is parsed. The fixture registers small scene builders, creates an audio
 * listener and an event system, and calls Init before any scene is opened. Loading spans several
 * frames, so the tests step the loop until the wanted scene is current. Opening switches off what
 * lies below, and going back unloads scenes and switches the uncovered one on again.
 */
#include "engine/app/Log.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/EventSystem.h"
#include "managers/SceneManager.h"
#include "tests/managers/ManagerFixture.h"

using Params = qorvi::Manager::SceneManager::Params;

struct ParamCase {
    std::string text;
    Params expected;
};
class SceneParamText : public testing::TestWithParam<ParamCase> {};
TEST_P(SceneParamText, ReadsKeyValuePairs) {
    engine::Log::SetStderr(false);
    // Whole maps are compared, so an unexpected extra key fails the case as much as a missing one.
    EXPECT_EQ(qorvi::Manager::SceneManager::ParseParamsUrl(GetParam().text), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(
    Texts, SceneParamText,
    testing::Values(ParamCase{"", {}},                                               // empty text, empty map
                    ParamCase{"a=1&b=x y", {{"a", "1"}, {"b", "x y"}}},              // value runs to the next &
                    ParamCase{"id=7&mode=exam", {{"id", "7"}, {"mode", "exam"}}},
                    ParamCase{"&&a=1&&", {{"a", "1"}}},                              // stray separators skipped
                    ParamCase{"junk&k_2=v=w&=x&z=", {{"k_2", "v=w"}}},             // no key or no value: skipped
                    ParamCase{"a-b=1", {{"b", "1"}}},                                // the key is a run of word characters
                    ParamCase{"a=1&a=2", {{"a", "2"}}}));                            // a repeated key keeps the last

class SceneManagerTest : public ManagerTest {
protected:
    void SetUp() override {
        // The name is copied into each builder because the builder runs long after the loop
        // variable is gone. Each scene gets one root, such as "RootSceneA", by which the tests
        // recognise it.
        for (const char* name : {"SceneA", "SceneB", "SceneC", "LoadResourceScene"})
            engine::SceneManager::RegisterBuilder(name, [n = std::string(name)](engine::Scene& s) {
                s.CreateObject("Root" + n);
            });
        // Taken before anything is opened, so it stays the reference for the scene that going back
        // must end on.
        main = engine::SceneManager::GetActiveScene();
        ears = engine::SceneObject::Create("Ears");
        ears->AddComponent<engine::AudioListener>();
        events = ears->AddComponent<engine::EventSystem>();
        scenes = qorvi::Manager::SceneManager::Instance();
        scenes->Init();
    }
    // Registrations are static and would carry over into other tests.
    void TearDown() override { engine::SceneManager::ClearRegistrations(); }

    // Returns false if the scene is not current within 30 steps; StepUntil gives a negative result
    // in that case.
    bool OpenAndWait(const std::string& name, const std::string& params) {
        scenes->Open(name, params);
        return loop.StepUntil([&] { return scenes->GetCurrentScene()->Name() == name; }, 1.0f / 30, 30) >= 0;
    }

    engine::Scene* main = nullptr;
    engine::SceneObject* ears = nullptr;
    engine::EventSystem* events = nullptr;
    qorvi::Manager::SceneManager* scenes = nullptr;
};

TEST_F(SceneManagerTest, OpenDeactivatesTheSceneBelowAndReadsParameters) {
    engine::LogCapture log;
    ASSERT_TRUE(OpenAndWait("SceneB", "id=7&mode=exam"));
    engine::Scene* b = engine::SceneManager::GetSceneByName("SceneB");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(engine::SceneManager::GetActiveScene(), b);
    EXPECT_TRUE(b->Find("RootSceneB")->ActiveSelf());
    // The roots below are deactivated, and the listener and event system components are disabled
    // as well, so only the new scene hears and takes input.
    for (auto* root : main->GetRootObjects()) EXPECT_FALSE(root->ActiveSelf()) << root->Name();
    EXPECT_FALSE(ears->GetComponent<engine::AudioListener>()->Enabled());
    EXPECT_FALSE(events->Enabled());
    EXPECT_EQ(scenes->GetParams("id"), "7");
    EXPECT_EQ(scenes->GetParams("mode"), "exam");
    EXPECT_EQ(scenes->GetParams("other"), std::nullopt);
    EXPECT_TRUE(log.Contains("Open Scene : SceneB"));
    EXPECT_TRUE(log.Contains("=================DisableScene Main"));
    EXPECT_TRUE(log.Contains("SceneManager_secneLoaded [SceneB] Loaded. "));
}

TEST_F(SceneManagerTest, SecondOpenWhileLoadingIsIgnoredAndUnknownScenesRefused) {
    engine::LogCapture log;
    // This name has no registered builder. The refusal must come before any parameters are stored,
    // hence the empty dictionary.
    scenes->Open("SceneNotBuilt", "");
    EXPECT_TRUE(log.Contains("Don't build this scene : SceneNotBuilt"));
    EXPECT_EQ(scenes->CurrentParamsDict().size(), 0u);

    // No frame runs between the two calls, so SceneB is still loading when SceneC is asked for.
    // The second call must leave no trace: x stays "1" and the count stays 1.
    scenes->Open("SceneB", "x=1");
    scenes->Open("SceneC", "x=2");
    Frames(10);
    EXPECT_NE(engine::SceneManager::GetSceneByName("SceneB"), nullptr);
    EXPECT_EQ(engine::SceneManager::GetSceneByName("SceneC"), nullptr);
    EXPECT_EQ(scenes->GetParams("x"), "1");
    EXPECT_EQ(scenes->LoadedSceneCount(), 1);
}

TEST_F(SceneManagerTest, BackSkipsTheLoadingSceneAndReturnsToTheInitialScene) {
    ASSERT_TRUE(OpenAndWait("SceneA", "p=a"));
    ASSERT_TRUE(OpenAndWait("LoadResourceScene", ""));
    ASSERT_TRUE(OpenAndWait("SceneC", "p=c"));
    // The initial scene is not counted: three opens give 3.
    EXPECT_EQ(scenes->LoadedSceneCount(), 3);

    scenes->BackScene();  // C goes, the loading scene is passed over as well
    Frames(2);
    EXPECT_EQ(scenes->GetCurrentScene()->Name(), "SceneA");
    EXPECT_EQ(engine::SceneManager::GetSceneByName("SceneC"), nullptr);
    EXPECT_EQ(engine::SceneManager::GetSceneByName("LoadResourceScene"), nullptr);
    EXPECT_TRUE(engine::SceneManager::GetSceneByName("SceneA")->Find("RootSceneA")->ActiveSelf());
    // Going back leaves the parameters of the last opened scene.
    EXPECT_EQ(scenes->GetParams("p"), "c");

    // SceneA is the only opened scene left, so this step uncovers the initial scene and re-enables
    // what opening had disabled.
    scenes->BackScene();  // the last opened scene: back to the initial one
    Frames(2);
    EXPECT_EQ(engine::SceneManager::GetSceneByName("SceneA"), nullptr);
    EXPECT_EQ(engine::SceneManager::GetActiveScene(), main);
    EXPECT_TRUE(ears->ActiveSelf());
    EXPECT_TRUE(events->Enabled());

    // Started only now, so the line found below comes from this call and not from the two before
    // it.
    engine::LogCapture log;
    scenes->BackScene();  // nothing opened: logged, nothing changes
    EXPECT_TRUE(log.Contains("BackScene"));
    EXPECT_EQ(engine::SceneManager::GetActiveScene(), main);
}

TEST_F(SceneManagerTest, EmptyParameterTextPushesAnEmptyMap) {
    ASSERT_TRUE(OpenAndWait("SceneA", "k=v"));
    ASSERT_TRUE(OpenAndWait("SceneB", ""));
    // GetParams does not fall back to the parameters of the scene below: "k" was given to SceneA,
    // and is gone once SceneB is opened without any.
    EXPECT_TRUE(scenes->CurrentParamsDict().empty());
    EXPECT_EQ(scenes->GetParams("k"), std::nullopt);
}
