// The car model's dial, stalk, wipers, camera and parts on a scene car.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/app/Log.h"
#include "engine/core/Loop.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/tween/Tweens.h"
#include "foundation/TimerUtil.h"
#include "tests/engine/vehicle/TestCar.h"
#include "vehicle/car/CarManager.h"
#include "vehicle/effects/WindshieldControl.h"

using namespace qorvi::Car;
using qorvi::Manager::CarManager;
using qorvi::Util::TimerUtil;

namespace {

// Checks the car model directly, mostly past the input handling: needle, light stalk, wipers,
// cameras, weather, paint and collider callbacks. The fixture builds the parts as named children
// of a test car, attaches the resources, and only then calls Init, after which `model` is taken
// from the manager's car control. Tests call the model or CarManager and read the result off the
// scene objects, stepping the loop where tweens, timers or wheel contacts need time. `model`
// belongs to the initialised car and must not be used after Dispose.
const engine::Vector3 kWiperRest{0, 30, 0};

class CarModelRun : public testing::Test {
protected:
    // Object names and nesting are part of the set-up, since parts are found by them. The gear,
    // the right mirror camera and a collider on the bumper are left out, and tests rely on their
    // absence.
    CarModelRun() {
        engine::Log::SetStderr(false);
        testcar::Ground();
        car = testcar::Car();
        engine::Transform* root = car->GetTransform();
        auto* unit = engine::SceneObject::Create("OperationUnit", root);
        engine::SceneObject::Create("Dial", unit->GetTransform());
        stalk = engine::SceneObject::Create("LightHandler", unit->GetTransform());
        // The z of 0.3 is the base from which LightStalk measures the 0.003 pull for the rear fog
        // light.
        stalk->GetTransform()->SetLocalPosition({0.1f, 0.2f, 0.3f});
        auto* wipers = engine::SceneObject::Create("WindshieldWiper", unit->GetTransform());
        arm = engine::SceneObject::Create("ArmL", wipers->GetTransform())->GetTransform();
        arm->SetLocalEulerAngles(kWiperRest);
        engine::SceneObject::Create("Steering", unit->GetTransform());
        auto* cams = engine::SceneObject::Create("Cameras", root);
        topCam = engine::SceneObject::Create("CameraTop", cams->GetTransform())->AddComponent<engine::Camera>();
        topCam->orthographic = true;
        // The height of 30 must survive a placement of the car, which moves the camera in x and z.
        topCam->GetTransform()->SetPosition({0, 30, 0});
        leftCam = engine::SceneObject::Create("CameraLeft", cams->GetTransform())->AddComponent<engine::Camera>();
        auto* mirror = engine::SceneObject::Create("MirrorLeft", unit->GetTransform());
        leftGlass = engine::SceneObject::Create("left_mirror", mirror->GetTransform())->AddComponent<engine::MeshRenderer>();
        // Starts with an empty material, so a main texture found on the glass later must come from
        // InitCarMirrors.
        leftGlass->SetSharedMaterial(std::make_shared<engine::Material>(nullptr));
        auto* colliders = engine::SceneObject::Create("Colliders", root);
        engine::SceneObject::Create("BumperFront", colliders->GetTransform());
        auto* weather = engine::SceneObject::Create("Weather", root);
        for (const char* w : {"Rain", "Snow", "Fog"}) engine::SceneObject::Create(w, weather->GetTransform());
        fog = weather->GetTransform()->Find("Fog")->Owner();
        auto fogMaterial = std::make_shared<engine::Material>(nullptr);
        fogMaterial->SetColor("_Color", {0.2f, 0.3f, 0.4f, 1});
        fog->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(fogMaterial);
        resources = car->AddComponent<CarResources>();
        // Two separate objects, because the weather test tells the grounds apart by pointer.
        resources->asphalt = std::make_shared<engine::PhysicMaterial>();
        resources->ice = std::make_shared<engine::PhysicMaterial>();
        auto seeThrough = std::make_shared<engine::Material>(nullptr);
        // Shares the name "Paint" with the body's material below but is white with mode 3, while
        // the body is red. The transparency test can thus tell which property came from which
        // material.
        seeThrough->name = "Paint";
        seeThrough->SetColor("_Color", {1, 1, 1, 1});
        seeThrough->SetFloat("_Mode", 3);
        resources->carAlphaMaterial = {seeThrough};
        auto paint = std::make_shared<engine::Material>(nullptr);
        paint->name = "Paint";
        paint->SetColor("_Color", {1, 0, 0, 1});
        bodyRenderer = engine::SceneObject::Create("Body", root)->AddComponent<engine::MeshRenderer>();
        bodyRenderer->SetSharedMaterial(paint);
        // Carries the physics material that the weather switches between asphalt and ice.
        wheelMesh = car->GetTransform()->Find("Wheels/WheelLeft1")->Owner()->AddComponent<engine::MeshCollider>();
        CarManager::Instance().Init(CarConfigModel{}, car);
        model = CarManager::Instance().GetCurCarControl()->Model();
        loop.Step(0.02f);
    }
    engine::SceneObject* fog = nullptr;
    engine::Camera* leftCam = nullptr;
    engine::MeshRenderer* leftGlass = nullptr;
    CarResources* resources = nullptr;
    engine::MeshRenderer* bodyRenderer = nullptr;
    engine::MeshCollider* wheelMesh = nullptr;
    ~CarModelRun() override {
        // Runs before the members go, so the wipers' timers and the car are released while `loop`
        // still exists.
        CarManager::Instance().Dispose();
        TimerUtil::ClearAll();
    }
    // Euler angles read back from 0 to 360; this maps them to -180 to 180, so 350 becomes -10.
    // Without it an arm a hair below rest would read as almost 360 and fail the upper bounds.
    float ArmZ() const {
        float z = arm->LocalEulerAngles().z;
        return z > 180 ? z - 360 : z;
    }

    engine::Loop loop{engine::ManualClock{}};
    engine::SceneObject* car = nullptr;
    engine::SceneObject* stalk = nullptr;
    engine::Transform* arm = nullptr;
    engine::Camera* topCam = nullptr;
    CarModel* model = nullptr;
};

TEST_F(CarModelRun, SpeedNeedle) {
    // Speed and needle angle. The dial isn't linear: the first 40 take 83 degrees, the next 50
    // only 48.5. Reverse speed shows its magnitude, so -40 equals 40.
    const std::pair<float, float> table[] = {{20, -41.5f}, {40, -83}, {-40, -83}, {90, -131.5f}, {250, -221.5f}, {0, 0}};
    auto* needle = model->GetCarStructType(CarStructType::Dial);
    ASSERT_NE(needle, nullptr);
    for (const auto& [speed, z] : table) {
        CarStateModel s;
        s.curCarRawSpeed = speed;
        model->SetDial(s);
        float got = needle->GetTransform()->LocalEulerAngles().z;
        // A needle at -41.5 reads back as 318.5, so positive readings are shifted by a full turn.
        // The small threshold leaves a needle at zero alone.
        if (got > 0.001f) got -= 360;
        EXPECT_NEAR(got, z, 1e-3f) << speed;
    }
}

TEST_F(CarModelRun, LightStalk) {
    auto lights = [](bool low, bool outline, bool rearFog) {
        std::vector<bool> a(10, false);
        // Sets just the entries the stalk reacts to here: 4 low beam, 6 outline lamp, 8 rear fog.
        a[4] = low, a[6] = outline, a[8] = rearFog;
        return a;
    };
    engine::Transform* t = stalk->GetTransform();
    model->SetLightHandler(lights(true, true, false));
    EXPECT_NEAR(t->LocalEulerAngles().x, 25.6f, 1e-3f);
    EXPECT_NEAR(t->LocalEulerAngles().z, 300.0f, 1e-3f);  // -60
    EXPECT_NEAR(t->LocalPosition().z, 0.3f, 1e-6f);
    // The rear fog light moves the stalk along z from 0.3 to 0.297; its rotation is not what
    // signals it.
    model->SetLightHandler(lights(true, true, true));
    EXPECT_NEAR(t->LocalPosition().z, 0.297f, 1e-6f);
    // Outline lamp alone gives -30, which reads as 330, half the turn of outline and low beam
    // together.
    model->SetLightHandler(lights(false, true, false));
    EXPECT_NEAR(t->LocalEulerAngles().z, 330.0f, 1e-3f);
    EXPECT_NEAR(t->LocalPosition().z, 0.3f, 1e-6f);
    // A low beam without the outline lamp is no stalk position, so the angle of the previous call
    // stays. The check depends on that call having left 330.
    model->SetLightHandler(lights(true, false, false));  // unchanged
    EXPECT_NEAR(t->LocalEulerAngles().z, 330.0f, 1e-3f);
    model->SetLightHandler(lights(false, false, false));
    EXPECT_NEAR(t->LocalEulerAngles().z, 0.0f, 1e-3f);
}

TEST_F(CarModelRun, TopCameraAndPlacement) {
    model->SetTopViewSize(5);
    EXPECT_FLOAT_EQ(topCam->orthographicSize, 10.0f);
    // The top camera looks straight down (x = 90), takes its y angle from the car's heading of 30
    // and follows the car in x and z.
    model->SetCarPosAndEuler({5, 0.6f, 7}, {0, 30, 0}, PlacementSpace::World);
    EXPECT_NEAR(model->CameraOriginEuler().x, 90, 1e-3f);
    EXPECT_NEAR(model->CameraOriginEuler().y, 30, 1e-3f);
    EXPECT_NEAR(topCam->GetTransform()->Position().x, 5, 1e-4f);
    EXPECT_NEAR(topCam->GetTransform()->Position().z, 7, 1e-4f);
    EXPECT_NEAR(topCam->GetTransform()->Position().y, 30, 1e-4f);
}

TEST_F(CarModelRun, PartsByType) {
    EXPECT_EQ(model->GetCarStructType(CarStructType::WheelLeft2)->Name(), "WheelLeft2");
    // A part the car doesn't have gives null, not an exception, so callers must test the result.
    EXPECT_EQ(model->GetCarStructType(CarStructType::WheelLeft9), nullptr);
    EXPECT_EQ(model->GetCarStructType(CarStructType::CameraTop), topCam->Owner());
    EXPECT_EQ(model->GetCarStructType(CarStructType::BumperFront)->Name(), "BumperFront");
    EXPECT_EQ(model->GetCarStructType(CarStructType::Steering)->Name(), "Steering");
    EXPECT_EQ(model->GetCarStructType(CarStructType::Gear), nullptr);
}

TEST_F(CarModelRun, LowWipersSweepFromRestAtOnce) {
    model->WindshieldWiper(WindshieldWiperType::Low, false);
    EXPECT_FLOAT_EQ(model->Source(CarAudioType::Windshield)->pitch, 1.0f);
    // The arm starts at rest, so nothing is spent on the return. After 1.1 s it is near the far
    // end, and by 2.1 s back near rest with the next sweep already going.
    loop.StepFor(1.1f);  // return of 0 s, then one pass out
    EXPECT_GT(ArmZ(), 100.0f);
    loop.StepFor(1.0f);  // and back
    EXPECT_LT(ArmZ(), 25.0f);
    EXPECT_TRUE(engine::Tweens::IsTweening(arm));
}

TEST_F(CarModelRun, HighWipersFromHalfwayReturnInAQuarterSecond) {
    // Half of a 125 degree sweep. The return is timed by the distance left: 62.5 / 125 of the 0.5
    // s pass is 0.25 s.
    arm->SetLocalEulerAngles({0, 30, 62.5f});
    model->WindshieldWiper(WindshieldWiperType::High, false);
    EXPECT_FLOAT_EQ(model->Source(CarAudioType::Windshield)->pitch, 2.0f);
    // At 0.2 s the arm is still on its way back; at 0.32 s it has reached rest and is about 0.07 s
    // into the new sweep.
    loop.StepFor(0.2f);
    EXPECT_GT(ArmZ(), 1.0f);
    loop.StepFor(0.12f);
    EXPECT_LT(ArmZ(), 30.0f);  // back at rest, the 0.5 s sweep under way
}

TEST_F(CarModelRun, IntervalWipersRepeatUntilSwitchedOff) {
    model->WindshieldWiper(WindshieldWiperType::INT, false);
    loop.StepFor(2.5f);  // 1 s return, then the first pass of the wipe
    EXPECT_FALSE(TimerUtil::HasTimer("WindTimerFlag"));
    // At 3.5 s the wipe is finished: the repeat timer is set only then, and the arm stands still
    // while it waits.
    loop.StepFor(1.0f);
    EXPECT_TRUE(TimerUtil::HasTimer("WindTimerFlag"));
    EXPECT_FALSE(engine::Tweens::IsTweening(arm));
    loop.StepFor(15.5f);
    EXPECT_TRUE(engine::Tweens::IsTweening(arm));  // the next wipe
    // Switching off deletes the timer at once, but the arm is brought back to rest rather than
    // stopped where it is.
    model->WindshieldWiper(WindshieldWiperType::None, false);
    EXPECT_FALSE(TimerUtil::HasTimer("WindTimerFlag"));
    loop.StepFor(3.0f);
    EXPECT_NEAR(ArmZ(), 0.0f, 0.5f);
}

TEST_F(CarModelRun, SleepDeletesTheIntervalRepeat) {
    model->WindshieldWiper(WindshieldWiperType::INT, false);
    loop.StepFor(3.5f);
    ASSERT_TRUE(TimerUtil::HasTimer("WindTimerFlag"));
    model->SetSleep(true);
    EXPECT_FALSE(TimerUtil::HasTimer("WindTimerFlag"));
    model->SetSleep(false);
    // Longer than the 15.5 s after which the interval test sees the next wipe. Waking up does not
    // set the deleted timer again, so the arm stays still.
    loop.StepFor(16.0f);
    EXPECT_FALSE(engine::Tweens::IsTweening(arm));
}

TEST_F(CarModelRun, IgnitionOffStopsWipersWhereTheyStand) {
    model->WindshieldWiper(WindshieldWiperType::Low, false);
    loop.StepFor(0.5f);
    // Key off differs from switching the wipers off: the tween ends in place, and the arm keeps
    // its angle instead of returning to rest.
    model->SetStartType(StartType::None);
    EXPECT_FALSE(engine::Tweens::IsTweening(arm));
    const float z = ArmZ();
    loop.StepFor(1.0f);
    EXPECT_FLOAT_EQ(ArmZ(), z);
    EXPECT_FALSE(model->Source(CarAudioType::Runing)->isPlaying());
}

TEST_F(CarModelRun, VolumeAndSleep) {
    // A volume of zero also counts as mute and reaches the individual sources, here the horn.
    model->SetAudioVolume(0);
    EXPECT_TRUE(model->IsMute());
    EXPECT_FLOAT_EQ(model->Source(CarAudioType::Horn)->volume, 0.0f);
    EXPECT_FLOAT_EQ(model->GetAudioVolume(), 0.0f);
    CarManager::Instance().SetSleep(true, true);
    EXPECT_TRUE(car->GetComponent<engine::Rigidbody>()->IsKinematic());
    EXPECT_FALSE(car->GetComponent<engine::VehicleAudio>()->Enabled());
    CarManager::Instance().SetSleep(false, false);
    // The volume reads 1 after waking even though it was 0 before the sleep, so a caller that
    // wants another level has to set it again.
    EXPECT_FLOAT_EQ(model->GetAudioVolume(), 1.0f);
    EXPECT_TRUE(car->GetComponent<engine::VehicleAudio>()->Enabled());
}

TEST_F(CarModelRun, WeatherSwitchesItsChildAndTheGround) {
    auto& m = CarManager::Instance();
    m.SetWeatherAndDensity(WeatherType::Fog, 1.7f);  // density clamped to 1
    EXPECT_TRUE(fog->ActiveSelf());
    EXPECT_FALSE(car->GetTransform()->Find("Weather/Rain")->Owner()->ActiveSelf());
    // The density ends up as the alpha of the fog colour, which is where the clamp from 1.7 to 1
    // can be seen.
    EXPECT_FLOAT_EQ(fog->GetComponent<engine::MeshRenderer>()->material()->GetColor("_Color").a, 1.0f);
    EXPECT_EQ(wheelMesh->sharedMaterial, resources->asphalt);
    m.SetWeatherAndDensity(WeatherType::Snow, 0.5f);
    EXPECT_FALSE(fog->ActiveSelf());
    EXPECT_EQ(wheelMesh->sharedMaterial, resources->ice);
    m.SetWeatherAndDensity(WeatherType::Rain, 0.4f);
    // Rain is also passed to the windshield effect, a shared instance outside the weather
    // children, and must be taken back there when the weather ends.
    EXPECT_TRUE(VehicleEffects::WindshieldControl::Instance()->IsRaining());
    m.SetWeatherAndDensity(WeatherType::None, 0.4f);
    EXPECT_FALSE(VehicleEffects::WindshieldControl::Instance()->IsRaining());
    for (engine::SceneObject* child : car->GetTransform()->Find("Weather")->Owner()->Children())
        EXPECT_FALSE(child->ActiveSelf());
}

TEST_F(CarModelRun, TransparencyAndRestore) {
    // Comes before the first alpha change, while the body still wears the paint a restore has to
    // bring back.
    model->InitOriginMaterials();
    model->SetCarAlpha(0.97f);  // within 0.05 of 1: a restore
    EXPECT_FLOAT_EQ(bodyRenderer->sharedMaterials()[0]->GetColor("_Color").a, 1.0f);
    model->SetCarAlpha(0.3f);
    // The see-through material is in use now: its mode 3 with the body's red and the requested
    // alpha of 0.3.
    const auto see = bodyRenderer->sharedMaterials()[0];
    EXPECT_FLOAT_EQ(see->GetFloat("_Mode"), 3.0f);
    EXPECT_FLOAT_EQ(see->GetColor("_Color").r, 1.0f);  // the body's colour, see-through
    EXPECT_FLOAT_EQ(see->GetColor("_Color").g, 0.0f);
    EXPECT_FLOAT_EQ(see->GetColor("_Color").a, 0.3f);
    model->SetCarAlpha(1);
    EXPECT_FLOAT_EQ(bodyRenderer->materials()[0]->GetColor("_Color").a, 1.0f);
    // The original paint sets no mode, so a reading of 0 shows that the see-through material is
    // gone, not merely made opaque.
    EXPECT_FLOAT_EQ(bodyRenderer->materials()[0]->GetFloat("_Mode"), 0.0f);
}

TEST_F(CarModelRun, TopCameraIsHeldEveryFrame) {
    // Hooks the model into the loop. After that a camera turned by hand to 10 degrees is back at
    // 90 one step later.
    model->MonoEventHandle();
    model->SetCarPosAndEuler({0, 0.6f, 0}, {0, 30, 0}, PlacementSpace::World);
    topCam->GetTransform()->SetEulerAngles({10, 10, 10});
    loop.Step(0.02f);
    EXPECT_NEAR(topCam->GetTransform()->EulerAngles().x, 90, 0.01f);
}

TEST_F(CarModelRun, WheelGroundCallbacks) {
    // The wheels must already touch the ground, or the counts below would depend on when they
    // land.
    loop.StepFor(0.5f);  // on the ground
    int stays = 0, enters = 0;
    engine::SceneObject* ground = nullptr;
    auto& m = CarManager::Instance();
    // The callbacks write to locals by reference, so the loop may be stepped only while this test
    // body is running.
    m.SetOnCarColliderCallback(CarStructType::WheelLeft1, qorvi::Util::ColliderType::TriggerStay,
                               [&](engine::SceneObject* g) { ++stays, ground = g; });
    m.SetOnCarColliderCallback(CarStructType::WheelRight1, qorvi::Util::ColliderType::TriggerEnter,
                               [&](engine::SceneObject*) { ++enters; });
    loop.StepFor(10 / 30.0f);
    EXPECT_GE(stays, 8);  // every frame but the first, on the same ground
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->Name(), "Ground");
    // Contact that continues on the same ground is reported as stay, so ten frames bring a single
    // enter.
    EXPECT_EQ(enters, 1);
    // Wheels accept this kind without an error but must not call back for it; the lambda fails the
    // test if they do.
    m.SetOnCarColliderCallback(CarStructType::WheelLeft2, qorvi::Util::ColliderType::ParticleTrigger,
                               [&](engine::SceneObject*) { FAIL(); });
    loop.StepFor(0.2f);
}

TEST_F(CarModelRun, PartCallbacksNeedACollider) {
    auto& m = CarManager::Instance();
    EXPECT_THROW(m.SetOnCarColliderCallback(CarStructType::BumperFront, qorvi::Util::ColliderType::TriggerEnter,
                                            [](engine::SceneObject*) {}),
                 std::invalid_argument);
    auto* bumper = car->GetTransform()->Find("Colliders/BumperFront")->Owner();
    auto* box = bumper->AddComponent<engine::BoxCollider>();
    m.SetOnCarColliderCallback(CarStructType::BumperFront, qorvi::Util::ColliderType::TriggerEnter,
                               [](engine::SceneObject*) {});
    EXPECT_TRUE(box->isTrigger);
    // The kind of the latest registration decides the collider's mode, even with a null callback.
    // One collider can't be trigger and solid at once, so a collision kind ends the trigger set
    // above.
    m.SetOnCarColliderCallback(CarStructType::BumperFront, qorvi::Util::ColliderType::CollisionEnter, nullptr);
    EXPECT_FALSE(box->isTrigger);
}

TEST_F(CarModelRun, MirrorsShowTheirCameras) {
    model->InitCarMirrors();
    ASSERT_TRUE(leftCam->targetTexture);
    EXPECT_EQ(leftCam->targetTexture->width(), 1024);
    // Camera and glass hold the same texture object, so what the camera renders shows in the
    // mirror without a copy.
    EXPECT_EQ(leftGlass->material()->mainTexture(), leftCam->targetTexture);
    EXPECT_TRUE(leftCam->Enabled());
    // Asking for no mirror returns null and also switches the mirror camera off, so it stops
    // rendering.
    EXPECT_EQ(CarManager::Instance().GetCarMirrorsTexture(CarMirrorsType::None, 64, 64), nullptr);
    EXPECT_FALSE(leftCam->Enabled());
    EXPECT_EQ(CarManager::Instance().GetCarMirrorsTexture(CarMirrorsType::Right, 64, 64), nullptr);  // no camera
}

}  // namespace
