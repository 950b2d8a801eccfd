/*
 * Checks the helpers that need a live scene: poses and distances worked out from transforms, ray
 * queries, the flashing highlight and the colour fade. Geometry tests place objects and compare
 * with values that can be worked out by hand. Highlight and fade depend on time, so those tests
 * step the loop and look at materials or colours in between. The timers and the two highlight
 * lists are static and are emptied around the tests.
 */
#include "foundation/RobotCommonTools.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/app/Log.h"
#include "engine/core/Loop.h"
#include "engine/math/ColorUtility.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "foundation/TimerUtil.h"

using engine::Quaternion;
using engine::Vector3;
using T = RobotCommonTools;

namespace {

// Compares by component, with a tolerance for the rounding that rotations bring in.
void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class SceneHelpers : public testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        qorvi::Util::TimerUtil::ClearAll();
    }
    // Runs before the loop member is destroyed, so the static lists and timers are emptied while
    // the scene objects still exist.
    void TearDown() override {
        T::twinkNowList.clear();
        T::twinkMatList.clear();
        qorvi::Util::TimerUtil::ClearAll();
        engine::Log::SetStderr(true);
    }
    engine::Loop loop{engine::ManualClock{}};
};

TEST_F(SceneHelpers, CarCentreFromTheAntennaAndItsOffset) {
    auto* tf = engine::SceneObject::Create("gps")->GetTransform();
    Vector3 carPos;
    Quaternion carEuer;
    // A turn of 90 degrees about y takes the offset (0,0,2) to (2,0,0); added to (10,0,5) this
    // gives (12,0,5).
    T::CalCarCenterPositionEuler(tf, {0, 0, 2}, {10, 0, 5}, 90, carPos, carEuer);
    ExpectNear(carPos, {12, 0, 5});  // forward turned to +x
    ExpectNear(carEuer.EulerAngles(), {0, 90, 0});
    ExpectNear(tf->Position(), {10, 0, 5});  // tf keeps the pose

    tf->SetLocalScale({2, 2, 2});
    // This overload moves tf but leaves the earlier 90 degree turn in place. The scale of 2
    // stretches the offset to 4 along x, so (1,1,1) becomes (5,1,1).
    T::CalCarCenterPositionEuler(tf, {0, 0, 2}, {1, 1, 1}, carPos);  // rotation and scale kept
    ExpectNear(carPos, {5, 1, 1});
}

TEST_F(SceneHelpers, AngleBetweenForwardAndTheDirectionFromStart) {
    auto* start = engine::SceneObject::Create("start")->GetTransform();
    auto* cur = engine::SceneObject::Create("cur")->GetTransform();
    cur->SetPosition({0, 0, 5});
    // The direction from start to cur is +z and stays so while cur turns, so the angle follows
    // cur's heading: 0, 90, then 180.
    EXPECT_NEAR(T::GetBetweenPointAngle(start, cur), 0, 1e-3);
    cur->SetEulerAngles({0, 90, 0});
    EXPECT_NEAR(T::GetBetweenPointAngle(start, cur), 90, 1e-3);
    cur->SetEulerAngles({0, 180, 0});
    EXPECT_NEAR(T::GetBetweenPointAngle(start, cur), 180, 1e-3);
    cur->SetPosition({0, 0, 0});
    // Both points now coincide. The result is 0 although cur still faces backwards, so 0 does not
    // prove that the headings agree.
    EXPECT_EQ(T::GetBetweenPointAngle(start, cur), 0);  // no direction
}

TEST_F(SceneHelpers, DistanceToThePlaneOfARightAxis) {
    auto* plane = engine::SceneObject::Create("edge")->GetTransform();
    plane->SetPosition({2, 0, 0});
    // Measured along the right axis alone: 5 - 2 = 3, with y and z playing no part. Turning the
    // plane around flips the sign.
    EXPECT_FLOAT_EQ(T::GetDistanceToRightEdgeLine(Vector3{5, 3, 1}, plane), 3);
    plane->SetEulerAngles({0, 180, 0});  // right axis now -x
    EXPECT_NEAR(T::GetDistanceToRightEdgeLine(Vector3{5, 3, 1}, plane), -3, 1e-5);
}

TEST_F(SceneHelpers, RayHelpersMatchTagOrNameWithoutCase) {
    auto* wall = engine::SceneObject::Create("RightEdgeLine");
    wall->GetTransform()->SetPosition({5, 0, 0});
    wall->AddComponent<engine::BoxCollider>();
    auto* other = engine::SceneObject::Create("Post");
    other->SetTag("ParkLine");
    other->GetTransform()->SetPosition({0, 0, 8});
    other->AddComponent<engine::BoxCollider>();
    auto* start = engine::SceneObject::Create("car")->GetTransform();

    // The ray stops at the near face of the box, half a unit before its centre: 5 - 0.5 = 4.5, and
    // 8 - 0.5 = 7.5 for the other one. The text may be just a part of the name, as "edgeline" is
    // of "RightEdgeLine".
    EXPECT_NEAR(T::CalDistanceTween(start, "edgeline", {1, 0, 0}, 100), 4.5f, 1e-4f);
    EXPECT_NEAR(T::CalDistanceTween(start, "PARKLINE", {0, 0, 1}, 100), 7.5f, 1e-4f);
    // A miss is reported as 0, the same value that a zero distance would have.
    EXPECT_EQ(T::CalDistanceTween(start, "curb", {1, 0, 0}, 100), 0);
    EXPECT_EQ(T::CalDistanceTween(start, "edgeline", {1, 0, 0}, 3), 0);  // beyond maxDistance
    EXPECT_NEAR(T::GetDistanceToRightEdgeLine(start, "edge", {1, 0, 0}, 100), 4.5f, 1e-4f);
    EXPECT_NEAR(T::CalDistanceTweenA_B(start, "edge", {1, 0, 0}, 100), 4.5f, 1e-4f);
    std::vector<engine::Transform*> targets{wall->GetTransform()};
    EXPECT_NEAR(T::CalDistanceTweenA_B(start, &targets, {1, 0, 0}, 100), 4.5f, 1e-4f);
    EXPECT_EQ(T::CalDistanceTweenA_B(start, nullptr, {1, 0, 0}, 100), 0);
    // Gives 0 for the same arguments that yield 4.5 from CalDistanceTweenA_B, so the two cannot be
    // swapped.
    EXPECT_EQ(T::GetDisTweenA_B(start, "edge", {1, 0, 0}, 100), 0);
}

// Makes a separate material per object, so comparing pointers tells whether an object has its own
// one back.
engine::SceneObject* Drawn(const std::string& name, const std::string& tag) {
    auto* go = engine::SceneObject::Create(name);
    go->SetTag(tag);
    auto* r = go->AddComponent<engine::MeshRenderer>();
    r->SetSharedMaterial(std::make_shared<engine::Material>(engine::Shader::Register("Standard")));
    return go;
}

TEST_F(SceneHelpers, HighlightingTheNextObjectRestoresOrHidesThePreviousOne) {
    auto* a = Drawn("A", "Scene");
    auto* b = Drawn("B", "Car");
    auto* ra = a->GetComponent<engine::MeshRenderer>();
    auto* rb = b->GetComponent<engine::MeshRenderer>();
    auto ownA = ra->material();

    T::SceneObjectTwinkle(a);
    // 0.05 s lies before the 0.1 s delay; the next step brings the total to 0.11 s and the
    // flashing material appears.
    loop.Step(0.05f);
    EXPECT_EQ(ra->material(), ownA);  // waits 0.1 s
    loop.Step(0.06f);
    ASSERT_NE(ra->material(), ownA);
    EXPECT_EQ(ra->material()->shader()->name(), "dwo/flash");
    EXPECT_EQ(engine::ColorUtility::ToHtmlStringRGB(ra->material()->GetColor("_Color")), "FE3733");
    EXPECT_FLOAT_EQ(ra->material()->GetFloat("_toggle"), 1);
    EXPECT_FLOAT_EQ(ra->material()->GetFloat("_speed"), 2);

    T::SceneObjectTwinkle(b);
    EXPECT_EQ(ra->material(), ownA);  // "Scene" object gets its own material back at once
    EXPECT_TRUE(ra->Enabled());
    loop.Step(0.11f);
    EXPECT_EQ(rb->material()->shader()->name(), "dwo/flash");

    T::SceneObjectTwinkle(a);
    // B carries the tag "Car", so it is switched off instead of being restored as A was.
    EXPECT_FALSE(rb->Enabled());  // any other object is hidden
}

TEST_F(SceneHelpers, BeginTwinkleIgnoresAColourItCannotRead) {
    auto* a = Drawn("A", "Scene");
    auto* r = a->GetComponent<engine::MeshRenderer>();
    auto before = r->material();
    r->SetEnabled(false);
    // The colour is read before anything is touched: neither the material nor the disabled state
    // changes.
    T::BeginTwinkle(a, "nothex", 0);
    EXPECT_EQ(r->material(), before);
    EXPECT_FALSE(r->Enabled());
    // With a delay of 0 the change happens within the call, and the renderer is switched on too.
    // The speed is 1.2 here, against 2 through SceneObjectTwinkle.
    T::BeginTwinkle(a, "00FF00", 0);
    EXPECT_TRUE(r->Enabled());
    EXPECT_FLOAT_EQ(r->material()->GetFloat("_speed"), 1.2f);
}

// Smallest component that can be faded: FadeColor writes to a member called color.
struct Tint : engine::Component {
    engine::Color color;
};

TEST_F(SceneHelpers, FadeColorEndsOnExactlyTheEndColour) {
    auto* go = engine::SceneObject::Create("ui");
    auto* tint = go->AddComponent<Tint>();
    engine::Color start(0, 0, 0, 0), end(1, 0.5f, 0.25f, 1);
    tint->StartRoutine(T::FadeColor(tint, start, end, 1.0f));
    std::vector<float> reds;
    // 60 steps cover 1.2 s, a little more than the fade needs. Recording only changes counts the
    // visible stages: about 50 for 1 s in steps of 0.02 s, with some slack for rounding.
    for (int i = 0; i < 60; ++i) {
        loop.Step(0.02f);
        if (reds.empty() || tint->color.r != reds.back()) reds.push_back(tint->color.r);
    }
    EXPECT_GE(reds.size(), 49u);
    EXPECT_LE(reds.size(), 52u);
    // Compared exactly, so the last stage must assign the end colour itself; an interpolated value
    // could be a rounding step off.
    EXPECT_EQ(tint->color.r, end.r);
    EXPECT_EQ(tint->color.g, end.g);
    EXPECT_EQ(tint->color.b, end.b);
    EXPECT_EQ(tint->color.a, end.a);

    auto* now = go->AddComponent<Tint>();
    now->StartRoutine(T::FadeColor(now, start, end, 0.0f));
    // Checked without a step, so the routine has to set the colour while StartRoutine is still
    // running.
    EXPECT_EQ(now->color.g, end.g);  // no duration: the end colour at once
}

}  // namespace
