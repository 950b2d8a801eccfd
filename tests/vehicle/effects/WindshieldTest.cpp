// The windshield effect: rain flag, blades, drops spawned and ending, spray.
#include <gtest/gtest.h>

#include "engine/app/Log.h"
#include "engine/core/Loop.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshFilter.h"
#include "vehicle/effects/DynamicParticle.h"
#include "vehicle/effects/ParticleGenerator.h"
#include "vehicle/effects/PoolManager.h"
#include "vehicle/effects/WindshieldControl.h"

using namespace VehicleEffects;

namespace {

// Builds the effect's object tree by hand, with one generator and one drop to copy, plus a car
// body that stays outside the tree. A test passes that body in through SetRigidbody when it needs
// the generator set up.
class Windshield : public testing::Test {
protected:
    Windshield() {
        engine::Log::SetStderr(false);
        // The effect object as its template would build it.
        effect = engine::SceneObject::Create(WindshieldControl::kTemplate);
        engine::Transform* root = effect->GetTransform();
        liquid = engine::SceneObject::Create("LiquidSystem", root)->GetTransform();
        // The child names are spelled exactly as in the JSON template of the last test, odd
        // spelling included. Change them in both places or in neither.
        auto* blades = engine::SceneObject::Create("WiperCliiders", root);
        engine::SceneObject::Create("WiperL", blades->GetTransform());
        engine::SceneObject::Create("WiperR", blades->GetTransform());
        container = engine::SceneObject::Create("ParticleContainer", root);
        auto* sprays = engine::SceneObject::Create("WaterSprays", root);
        engine::SceneObject::Create("Nozzle", sprays->GetTransform())->AddComponent<engine::MeshFilter>();
        drop = engine::SceneObject::Create("Drop", root);
        auto* dropBody = drop->AddComponent<engine::Rigidbody>();
        dropBody->useGravity = false;
        drop->AddComponent<DynamicParticle>();
        auto* genObject = engine::SceneObject::Create("Generator", root);
        gen = genObject->AddComponent<ParticleGenerator>();
        // Awake runs inside AddComponent, so the children made above exist by then, while
        // waterDrop and particleGenerator are filled in only afterwards.
        control = effect->AddComponent<WindshieldControl>();
        control->waterDrop = drop->GetTransform();
        control->particleGenerator = {engine::Handle<ParticleGenerator>(gen)};
        // Fields placed on the template are set before Awake there; here Awake ran first.
        drop->SetActive(false);
        carBody = engine::SceneObject::Create("Car")->AddComponent<engine::Rigidbody>();
        carBody->useGravity = false;
    }
    engine::Loop loop{engine::ManualClock{}};
    engine::SceneObject* effect = nullptr;
    engine::SceneObject* container = nullptr;
    engine::SceneObject* drop = nullptr;
    engine::Transform* liquid = nullptr;
    ParticleGenerator* gen = nullptr;
    WindshieldControl* control = nullptr;
    engine::Rigidbody* carBody = nullptr;
};

TEST_F(Windshield, InstanceComesFromTheTemplateAndIsRemadeAfterItsEnd) {
    engine::LogCapture log;
    WindshieldControl* shared = WindshieldControl::Instance();  // no template packaged: an empty effect
    ASSERT_NE(shared, nullptr);
    EXPECT_NE(shared, control);
    // A second call must hand back the same effect and not build another.
    EXPECT_EQ(WindshieldControl::Instance(), shared);
    shared->SetRainfall(1);  // nothing to switch, nothing breaks
    shared->SetWaterSpray(true);
    shared->SetWiperAngle(effect->GetTransform());
    // Destroys the object at once and not at the end of a frame, so the next Instance call already
    // has to make a new one.
    engine::Object::DestroyImmediate(shared->Owner());
    EXPECT_NE(WindshieldControl::Instance(), nullptr);
}

TEST_F(Windshield, RainSwitchesTheContainerAndTheGenerators) {
    control->SetRigidbody(carBody);
    EXPECT_EQ(gen->MAXSpawn, 16);
    // The lifetime is checked as a range, 3 to 9 with both ends allowed, so the test does not
    // depend on which value in it was picked.
    EXPECT_GE(gen->ParticleLifetimeMustBeMoreThanOne, 3);
    EXPECT_LE(gen->ParticleLifetimeMustBeMoreThanOne, 9);
    control->SetRainfall(0.1f);
    EXPECT_TRUE(container->ActiveSelf());
    // The container switches inside SetRainfall, but the generator's flag is checked only after a
    // frame has run.
    loop.Step(0.02f);
    EXPECT_TRUE(gen->IsRaining);
    control->SetRainfall(0);
    EXPECT_FALSE(container->ActiveSelf());
    loop.Step(0.02f);
    EXPECT_FALSE(gen->IsRaining);
}

TEST_F(Windshield, GeneratorFillsUpOneDropPerFrameAndRefills) {
    control->SetRigidbody(carBody);
    gen->ParticleLifetimeMustBeMoreThanOne = 1;  // every drop lives 1 s
    // The count has to be set by hand: left at its initial -99, the generator spawns nothing, as
    // GeneratorOffUntilItHasACount shows.
    gen->k = 0;
    control->SetRainfall(1);
    for (int i = 0; i < 10; ++i) loop.Step(0.02f);
    EXPECT_EQ(gen->k, 10);
    EXPECT_EQ(liquid->ChildCount(), 10);
    // Twenty frames have now run, but the count stops at MAXSpawn, which is 16.
    for (int i = 0; i < 10; ++i) loop.Step(0.02f);
    EXPECT_EQ(gen->k, 16);
    // The 20 frames so far took 0.4 s. Another second brings the time to 1.4 s, past the 1 s life
    // of the earliest drops, and the count must still be 16.
    loop.StepFor(1.0f, 0.02f);  // the first drops end and new ones take their places
    EXPECT_EQ(gen->k, 16);
    // Leaves room for one child more than the cap of 16.
    EXPECT_LE(liquid->ChildCount(), 17);
}

TEST_F(Windshield, GeneratorOffUntilItHasACount) {
    control->SetRigidbody(carBody);
    control->SetRainfall(1);
    loop.StepFor(0.5f, 0.02f);
    // It rained for 25 frames of 0.02 s and the count did not move from its initial value.
    EXPECT_EQ(gen->k, -99);
    EXPECT_EQ(liquid->ChildCount(), 0);
}

TEST_F(Windshield, BladesFollowTheArm) {
    auto* arm = engine::SceneObject::Create("Arm")->GetTransform();
    arm->SetLocalEulerAngles({0, 0, 60});
    control->SetWiperAngle(arm);
    // The arm's 60 degrees about z must arrive on both blades as their own local angle; the
    // tolerance allows for rounding when the angle is read back.
    EXPECT_NEAR(control->WiperL()->LocalEulerAngles().z, 60, 1e-3f);
    EXPECT_NEAR(control->WiperR()->LocalEulerAngles().z, 60, 1e-3f);
}

TEST_F(Windshield, SprayRunsUntilStopped) {
    control->SetWaterSpray(true);
    loop.StepFor(0.2f, 0.02f);
    EXPECT_TRUE(control->IsSpraying());
    control->SetWaterSpray(false);
    EXPECT_FALSE(control->IsSpraying());
    // Five seconds outlast the longest drop life of 4 s, so the nozzle must end up without
    // children.
    loop.StepFor(5.0f, 0.1f);  // every sprayed drop is gone after its 2 to 4 s
    EXPECT_EQ(effect->GetTransform()->Find("WaterSprays/Nozzle")->ChildCount(), 0);
}

// Two classes are called PoolManager. The using directive makes the bare name mean the one in
// VehicleEffects, and a pool created there must not show up in the qorvi::Manager one.
TEST(VehicleEffectsPool, ItsOwnPoolsApartFromTheManagerLayer) {
    engine::Loop loop{engine::ManualClock{}};
    auto* proto = engine::SceneObject::Create("drop");
    auto& pools = PoolManager::Instance();
    pools.CreatePool("drops", 2, proto);
    EXPECT_TRUE(pools.HasPool("drops"));
    EXPECT_FALSE(qorvi::Manager::PoolManager::Instance().HasPool("drops"));
    // Reading through the index operator takes an object out of the pool, so the waiting count
    // falls from 2 to 1. Assigning through it below puts the object back and the count returns to
    // 2.
    engine::SceneObject* a = pools["drops"];
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(pools.WaitingCount("drops"), 1);
    pools["drops"] = a;
    EXPECT_EQ(pools.WaitingCount("drops"), 2);
    // The instance outlives this test, so its pools are emptied while the loop that the objects
    // belong to is still there.
    pools.Clear();
}

}  // namespace

#include "engine/core/ComponentTypes.h"
#include "engine/core/Resources.h"
#include "vehicle/VehicleComponentTypes.h"

namespace {

TEST(WindshieldTemplate, InstanceBuildsThePackagedEffect) {
    engine::Log::SetStderr(false);
    engine::Loop loop{engine::ManualClock{}};
    // The JSON names its components by type, so the types have to be registered before Instance
    // builds the effect.
    RegisterVehicleSimulationComponentTypes();
    EXPECT_TRUE(engine::ComponentTypes::IsRegistered("VehicleController"));
    engine::Resources::AddJson(WindshieldControl::kTemplate, nlohmann::json::parse(R"({
        "name": "WindshieldFX", "components": [{"type": "WindshieldControl", "fields": {"maxSpawn": 4}}],
        "children": [{"name": "ParticleContainer"},
                     {"name": "WiperCliiders", "children": [{"name": "WiperL"}, {"name": "WiperR"}]}]})"));
    WindshieldControl* fx = WindshieldControl::Instance();
    ASSERT_NE(fx, nullptr);
    // 4 comes from the template's fields, which shows that they were applied to the new component.
    EXPECT_EQ(fx->maxSpawn, 4);
    ASSERT_NE(fx->WiperL(), nullptr);
    fx->SetRainfall(0.5f);
    EXPECT_TRUE(fx->ParticleContainer()->Owner()->ActiveSelf());
    // Resources are shared by the whole process. A template left behind would break tests that
    // expect none, such as InstanceComesFromTheTemplateAndIsRemadeAfterItsEnd.
    engine::Resources::Clear();
}

}  // namespace
