/*
 * Checks how objects come into being from data and how scenes hold them: copying live objects,
 * building them from JSON templates, loading typed assets, and loading scenes at once or in the
 * background. Components describe their fields in one Fields method, which serves both the copy
 * and the JSON route. Type names, scene builders and resources are registered globally, so a test
 * registers what it needs before it loads, and the fixture clears scene registrations and
 * resources around each test. Background loads advance only when the loop is stepped.
 */
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/core/FieldIo.h"
#include "engine/core/Prefab.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "tests/engine/core/CoreFixture.h"

using namespace engine;

namespace {

// Has one handle meant for an object inside the copied tree and one for an object outside it,
// since copying must treat the two differently.
struct Car : Component {
    float speed = 1;
    std::string plate;
    Vector3 offset;
    Handle<SceneObject> wheel;
    Handle<SceneObject> elsewhere;
    // -1 means Awake has not run. The field is left out of Fields, so a copy cannot inherit the
    // value and must get it from its own Awake.
    float speedSeenInAwake = -1;
    void Awake() override { speedSeenInAwake = speed; }
    // The names are the keys used under "fields" in the JSON templates. A member not listed here
    // is not carried over to a copy.
    void Fields(FieldIo& io) override {
        io("speed", speed);
        io("plate", plate);
        io("offset", offset);
        io("wheel", wheel);
        io("elsewhere", elsewhere);
    }
};

class ScenesTest : public CoreTest {
protected:
    // Runs after the CoreTest constructor, so the loop is already there. Clearing here as well as
    // at the end keeps tests independent of what ran before them.
    ScenesTest() {
        ComponentTypes::Register<Car>("Car");
        SceneManager::ClearRegistrations();
        Resources::Clear();
    }
    ~ScenesTest() override {
        SceneManager::ClearRegistrations();
        Resources::Clear();
        // One test points the root at a temporary directory that it then deletes, so the setting
        // must not reach the next test.
        Resources::SetRoot("");
    }
};

}  // namespace

TEST_F(ScenesTest, InstantiateCopiesFieldsRemapsInnerReferencesAndKeepsTheHiddenFlag) {
    auto* target = SceneObject::Create("Target");
    auto* original = SceneObject::Create("Car");
    auto* wheel = SceneObject::Create("Wheel", original->GetTransform());
    wheel->GetTransform()->SetLocalPosition({1, 0, 2});
    auto* car = original->AddComponent<Car>();
    car->speed = 7;
    car->plate = "A123";
    car->offset = {1, 2, 3};
    car->wheel = wheel;
    car->elsewhere = target;
    // Both switches are turned off, the component's and the object's, because the copy has to
    // carry over each of them separately.
    car->SetEnabled(false);
    original->SetActive(false);

    // Given a component, Instantiate copies the whole object it sits on and returns the matching
    // component of the copy.
    Car* copy = Instantiate(car, nullptr);
    ASSERT_NE(copy, nullptr);
    SceneObject* root = copy->Owner();
    EXPECT_NE(root, original);
    EXPECT_EQ(root->Name(), "Car(Clone)");
    EXPECT_FALSE(root->ActiveSelf()) << "a copy of a hidden object is hidden";
    EXPECT_FALSE(copy->Enabled());
    EXPECT_EQ(copy->speed, 7);
    EXPECT_EQ(copy->plate, "A123");
    EXPECT_EQ(copy->offset, (Vector3{1, 2, 3}));
    ASSERT_TRUE(copy->wheel);
    EXPECT_EQ(copy->wheel.Get(), root->Child(0)) << "points at the copy's own wheel";
    EXPECT_EQ(copy->elsewhere.Get(), target) << "outside references are kept";
    EXPECT_EQ(root->Child(0)->GetTransform()->LocalPosition(), (Vector3{1, 0, 2}));

    // Awake must see the copied 7. Had the fields been filled in later, it would have seen the
    // default of 1.
    root->SetActive(true);
    EXPECT_EQ(copy->speedSeenInAwake, 7) << "fields are in place before Awake";

    // This overload places the copy in the world. Its source is itself a copy, active by now, so
    // the new one is active too.
    SceneObject* placed = Instantiate(root, Vector3{5, 0, 5}, Quaternion::Euler(0, 90, 0));
    EXPECT_TRUE(placed->ActiveSelf());
    EXPECT_EQ(placed->GetTransform()->Position(), (Vector3{5, 0, 5}));
    // Compared with a tolerance, since the angle has gone through a quaternion and back.
    EXPECT_NEAR(placed->GetTransform()->EulerAngles().y, 90, 1e-3);
}

TEST_F(ScenesTest, TemplatesComeFromPackagedFilesOrMemoryByPathWithoutExtension) {
    // The process id keeps test processes that run at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("gs_res_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Prefabs/UI");
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // it is loaded. The "$ref" is a path from the template's root, and it must resolve even though
    // Wheel is inactive.
    std::ofstream(dir / "Prefabs/UI/details.json") << R"({
        "name": "details", "tag": "Panel", "layer": 5,
        "transform": {"position": [0, 1, 0], "rotation": [0, 90, 0], "scale": [2, 2, 2]},
        "components": [{"type": "Car", "fields": {"speed": 3, "plate": "B7", "wheel": {"$ref": "Body/Wheel"}}}],
        "children": [{"name": "Body", "children": [{"name": "Wheel", "active": false}]}]})";
    Resources::SetRoot(dir.string());
    // Stored with its extension and asked for without it, the same rule as for files under the
    // root.
    Resources::AddText("Config/Inline.json", R"({"name": "inline"})");

    EXPECT_EQ(Resources::LoadJson("Config/Inline")->at("name"), "inline");
    // A missing resource gives an empty optional.
    EXPECT_FALSE(Resources::LoadText("Prefabs/UI/missing").has_value());
    Prefab p = Resources::LoadTemplate("Prefabs/UI/details");
    ASSERT_TRUE(p);
    SceneObject* o = Instantiate(p);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->Name(), "details(Clone)");
    EXPECT_EQ(o->Tag(), "Panel");
    EXPECT_EQ(o->Layer(), 5);
    EXPECT_EQ(o->GetTransform()->LocalScale(), (Vector3{2, 2, 2}));
    EXPECT_NEAR(o->GetTransform()->LocalEulerAngles().y, 90, 1e-3);
    auto* car = o->GetComponent<Car>();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->speed, 3);
    EXPECT_EQ(car->plate, "B7");
    EXPECT_EQ(car->wheel.Get(), o->GetTransform()->Find("Body/Wheel")->Owner());
    EXPECT_FALSE(car->wheel->ActiveSelf());
    std::filesystem::remove_all(dir);
}

TEST_F(ScenesTest, TypedAssetsComeFromRegisteredLoaders) {
    struct Material {
        std::string name;
    };
    int calls = 0;
    // A loader says "not found" by returning null, and Load passes that on to its caller, as the
    // last check shows.
    Resources::RegisterLoader<Material>([&](std::string_view path) -> std::shared_ptr<Material> {
        ++calls;
        return path == "Map/PQ_Mat" ? std::make_shared<Material>(Material{"pq"}) : nullptr;
    });
    EXPECT_EQ(Resources::Load<Material>("Map/PQ_Mat")->name, "pq");
    EXPECT_EQ(Resources::Load<Material>("Map/PQ_Mat")->name, "pq");
    // Checked before the unknown path is asked for, as that load may call the loader again.
    EXPECT_EQ(calls, 1) << "cached";
    EXPECT_EQ(Resources::Load<Material>("Map/none"), nullptr);
}

TEST_F(ScenesTest, SingleLoadsReplaceScenesAdditiveOnesAddAndKeptObjectsSurvive) {
    // A builder fills the new scene by code, while a description gives the same kind of content as
    // JSON. Both are then loaded by name in the same way.
    SceneManager::RegisterBuilder("Ground", [](Scene& s) { s.CreateObject("Ramp"); });
    SceneManager::RegisterDescription("Extra", {{"objects", {{{"name", "Sign"}, {"components", {{{"type", "Car"}}}}}}}});
    std::vector<std::string> loaded;
    SceneManager::SceneLoaded().Add([&](Scene* s, LoadSceneMode) { loaded.push_back(s->Name()); });

    auto* keeper = SceneObject::Create("Keeper");
    SceneManager::DontDestroyOnLoad(keeper);
    Handle<SceneObject> doomed = SceneObject::Create("Doomed");

    // The default mode replaces what is loaded: Doomed goes, while Keeper stays because it was
    // marked beforehand.
    ASSERT_NE(SceneManager::LoadScene("Ground"), nullptr);
    EXPECT_FALSE(doomed);
    EXPECT_NE(SceneObject::Find("Keeper"), nullptr);
    EXPECT_EQ(SceneManager::GetActiveScene()->Name(), "Ground");
    // An additive load leaves Ground as the active scene and its objects in place.
    ASSERT_NE(SceneManager::LoadScene("Extra", LoadSceneMode::Additive), nullptr);
    EXPECT_EQ(SceneManager::GetActiveScene()->Name(), "Ground");
    EXPECT_NE(SceneObject::Find("Ramp"), nullptr);
    EXPECT_NE(FindObjectOfType<Car>(), nullptr);
    EXPECT_EQ(loaded, (std::vector<std::string>{"Ground", "Extra"}));
    // Unloading takes just the objects of that scene with it: the Car was in Extra, and Ramp is
    // still found further down.
    EXPECT_TRUE(SceneManager::UnloadScene("Extra"));
    EXPECT_EQ(FindObjectOfType<Car>(), nullptr);
    LogCapture log;
    // An unknown name returns null and is named in the log. The failed load must not have removed
    // the current scene, which the last check confirms.
    EXPECT_EQ(SceneManager::LoadScene("Nowhere"), nullptr);
    EXPECT_TRUE(log.Contains("Nowhere"));
    EXPECT_EQ(SceneObject::Find("Ramp")->GetScene()->Name(), "Ground");
}

TEST_F(ScenesTest, BackgroundLoadHoldsAtNinetyPercentUntilActivationIsAllowed) {
    SceneManager::RegisterBuilder("RobotCourseFinally", [](Scene& s) { s.CreateObject("End"); });
    auto op = SceneManager::LoadSceneAsync("RobotCourseFinally");
    // Set before the first step, so the load cannot activate in the meantime.
    op->SetAllowSceneActivation(false);
    EXPECT_EQ(SceneObject::Find("End"), nullptr);
    // Three frames are run to show that the load stays at 0.9 and that the builder has not run,
    // however long it waits.
    for (int i = 0; i < 3; ++i) loop.Step(0.1f);
    EXPECT_FALSE(op->IsDone());
    EXPECT_FLOAT_EQ(op->Progress(), 0.9f);
    EXPECT_EQ(SceneObject::Find("End"), nullptr);
    op->SetAllowSceneActivation(true);
    loop.Step(0.1f);
    EXPECT_TRUE(op->IsDone());
    EXPECT_FLOAT_EQ(op->Progress(), 1.0f);
    EXPECT_NE(SceneObject::Find("End"), nullptr);
}

TEST_F(ScenesTest, SceneDescriptionsPlacePackagedTemplatesWithOverrides) {
    struct Lights : Component {
        // A list of handles, to check that references inside a container are resolved and remapped
        // like single ones.
        std::vector<Handle<SceneObject>> lamps;
        void Fields(FieldIo& io) override { io("lamps", lamps); }
    };
    // The template names its component type by string, so the type must be registered before the
    // template is built.
    ComponentTypes::Register<Lights>("Lights");
    // The references "L" and "R" are relative to the template, so each placed instance gets
    // handles to its own children.
    Resources::AddJson("Prefabs/Car", {{"name", "Car"},
                                       {"active", false},
                                       {"components", {{{"type", "Lights"},
                                                        {"fields", {{"lamps", {{{"$ref", "L"}}, {{"$ref", "R"}}}}}}}}},
                                       {"children", {{{"name", "L"}}, {{"name", "R"}}}}});
    // The first entry overrides name and position and keeps the template's inactive flag. The
    // second turns it on and adds a child, giving three with L and R: children are added to the
    // template's, not put in their place.
    SceneManager::RegisterDescription(
        "Yard", {{"objects",
                  {{{"template", "Prefabs/Car"}, {"name", "Car1"}, {"transform", {{"position", {4, 0, 0}}}}},
                   {{"template", "Prefabs/Car"}, {"active", true}, {"children", {{{"name", "Roof"}}}}}}}});
    Scene* yard = SceneManager::LoadScene("Yard");
    ASSERT_NE(yard, nullptr);
    auto roots = yard->GetRootObjects();
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0]->Name(), "Car1");
    EXPECT_FALSE(roots[0]->ActiveSelf()) << "the template's own flag holds unless overridden";
    EXPECT_EQ(roots[0]->GetTransform()->Position(), (Vector3{4, 0, 0}));
    EXPECT_TRUE(roots[1]->ActiveSelf());
    EXPECT_EQ(roots[1]->ChildCount(), 3);
    auto* lights = roots[0]->GetComponent<Lights>();
    ASSERT_NE(lights, nullptr);
    ASSERT_EQ(lights->lamps.size(), 2u);
    EXPECT_EQ(lights->lamps[1].Get(), roots[0]->GetTransform()->Find("R")->Owner());
    // A live copy remaps the list to its own children.
    SceneObject* copy = Instantiate(roots[1]);
    auto* copied = copy->GetComponent<Lights>();
    EXPECT_EQ(copied->lamps[0].Get(), copy->Child(0));
    // One second in frames of 0.25 s makes four frames, and StepFor returns that count.
    EXPECT_EQ(loop.StepFor(1.0, 0.25f), 4);
}

TEST_F(ScenesTest, ABackgroundLoadQueuedWhileLoadingRunsOnTheNextFrame) {
    std::shared_ptr<AsyncOperation> second;
    // The builder runs while A is being loaded and queues B from within. That request has to wait
    // for the next frame and not nest inside the current load.
    SceneManager::RegisterBuilder("A", [&](Scene& s) {
        s.CreateObject("a");
        // Additive, or loading B would replace scene A and the object "a" checked at the end.
        second = SceneManager::LoadSceneAsync("B", LoadSceneMode::Additive);
    });
    SceneManager::RegisterBuilder("B", [](Scene& s) { s.CreateObject("b"); });
    auto first = SceneManager::LoadSceneAsync("A");
    // Finishes A and leaves B queued; the second step finishes B.
    loop.Step(0.1f);
    ASSERT_TRUE(first->IsDone());
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->IsDone());
    loop.Step(0.1f);
    EXPECT_TRUE(second->IsDone());
    EXPECT_NE(SceneObject::Find("a"), nullptr);
    EXPECT_NE(SceneObject::Find("b"), nullptr);
}

TEST_F(ScenesTest, CopiesUnderAParentKeepTheLocalPoseAndCarryUnregisteredTypes) {
    struct Plain : Component {
        int n = 0;
        void Fields(FieldIo& io) override { io("n", n); }
    };
    // With no default constructor there is no way to make a fresh instance for a copy. The copy
    // goes ahead without this component and logs the reason.
    struct Unnamed : Component {
        explicit Unnamed(int) {}
    };
    auto* parent = SceneObject::Create("parent")->GetTransform();
    parent->SetPosition({0, 5, 0});
    auto* original = SceneObject::Create("o");
    original->GetTransform()->SetLocalPosition({1, 0, 0});
    original->AddComponent<Plain>()->n = 4;  // never registered by name
    original->AddComponent<Unnamed>(1);      // no default constructor: cannot be copied
    LogCapture log;
    // The local position (1, 0, 0) is kept under a parent at (0, 5, 0), so the copy ends up at (1,
    // 5, 0) in the world.
    SceneObject* copy = Instantiate(original, parent);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Parent(), parent->Owner());
    EXPECT_EQ(copy->GetTransform()->Position(), (Vector3{1, 5, 0}));
    // Plain was never registered by name, so copying a live component must not depend on the name
    // registry that JSON templates use.
    ASSERT_NE(copy->GetComponent<Plain>(), nullptr);
    EXPECT_EQ(copy->GetComponent<Plain>()->n, 4);
    EXPECT_EQ(copy->GetComponent<Unnamed>(), nullptr);
    EXPECT_TRUE(log.Contains("cannot be copied"));
}
