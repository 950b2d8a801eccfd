// The wheel rotations a sample sets are exactly the Euler rotations of the
// spin and steer angles, for spins and steering angles across their range.
#include <gtest/gtest.h>

#include "engine/app/Log.h"
#include "engine/core/Clock.h"
#include "engine/core/Loop.h"
#include "engine/core/SceneObject.h"
#include "livemap/CarController.h"
#include "net/StudentPageInfo.h"

using engine::Quaternion;
using engine::SceneObject;
using engine::Transform;
using engine::Vector3;

namespace {

// Both numbers go straight into SetWheel. The test divides steering by 15 to get the expected
// steer angle in degrees, so a steering value of 750 is where that angle reaches 50.
struct WheelCase {
    float speed;
    float steering;
};

class WheelRotations : public testing::TestWithParam<WheelCase> {
protected:
    WheelRotations() { engine::Log::SetStderr(false); }
    engine::Loop loop{std::make_unique<engine::ManualClock>()};
};

// `wheel` holds what setting rotation `q` on a transform stores.
void ExpectSet(Transform* wheel, const Quaternion& q) {
    // The expected rotation goes through the same setter on a second transform, so whatever the
    // setter does to a quaternion happens on both sides and the four parts can be compared
    // exactly, with no tolerance.
    Transform* reference = SceneObject::Create("reference")->GetTransform();
    reference->SetLocalRotation(q);
    const Quaternion a = wheel->LocalRotation(), b = reference->LocalRotation();
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
    EXPECT_EQ(a.w, b.w);
}

TEST_P(WheelRotations, AreTheEulerRotationsOfTheirAngles) {
    SceneObject* root = SceneObject::Create("W1");
    // Init is given only the root's id and a record, so the body and the four wheels must already
    // hang below the root under these names when it runs.
    Transform* body = SceneObject::Create("car1", SceneObject::Create("CarOffset", root->GetTransform())->GetTransform())
                          ->GetTransform();
    Transform* wheels = SceneObject::Create("wheels", body)->GetTransform();
    for (const char* w : {"WheelLeft1", "WheelLeft2", "WheelRight1", "WheelRight2"}) SceneObject::Create(w, wheels);
    auto* car = root->AddComponent<CarController>();
    StudentPageInfo record;
    record.Deviceid = "W1";
    car->Init("W1", record);
    loop.Step(1.0f / 30);
    for (int sample = 0; sample < 5; ++sample) {
        car->SetWheel(GetParam().speed, Vector3(0, 0, float(sample + 1)), GetParam().steering);
        // The spin is read back from the car after the call, so the test checks how spin and steer
        // are combined and not how fast the wheel turns.
        const float spin = car->wRSpeed;
        float steer = GetParam().steering / 15;
        // Only the positive side is cut: 751 / 15 is about 50.07 and becomes 0, 749.9 / 15 is
        // about 49.99 and stays, and -800 / 15 is about -53.3 and also stays.
        if (steer > 50) steer = 0;
        // The two wheels whose names end in 1 take the steer angle, the other two only spin. The
        // left pair is also turned by 180 about z.
        ExpectSet(car->_WheelLeft1.Get(), Quaternion::Euler(spin, steer, 180));
        ExpectSet(car->_WheelLeft2.Get(), Quaternion::Euler(spin, 0, 180));
        ExpectSet(car->_WheelRight1.Get(), Quaternion::Euler(spin, steer, 0));
        ExpectSet(car->_WheelRight2.Get(), Quaternion::Euler(spin, 0, 0));
    }
    car->DestroyObj();
}

INSTANTIATE_TEST_SUITE_P(Angles, WheelRotations, testing::Values(
    WheelCase{12.5f, -35}, WheelCase{0.01f, 0}, WheelCase{30, 600}, WheelCase{7, -800}, WheelCase{120, 749.9f},
    WheelCase{3, 751}));

}  // namespace
