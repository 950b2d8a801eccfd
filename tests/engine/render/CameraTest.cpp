/*
 * Checks how a camera maps between world, viewport and screen space, and how the main camera is
 * chosen. The round-trip suite runs once per pose: it builds points from the camera's own axes,
 * converts them forwards and backwards, then casts a ray through the screen position and expects
 * to hit the same point. A second group compares projections with values worked out by hand, and
 * the last follows the main camera as cameras are tagged, disabled and destroyed. The fixture
 * fixes the screen at 1600 x 900, on which the aspect and pixel figures depend.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/app/Log.h"
#include "engine/app/Screen.h"
#include "engine/core/Loop.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"

namespace {

using engine::Camera;
using engine::Vector3;

class CameraTest : public testing::Test {
protected:
    // Members are constructed before this body runs, so the loop already exists here; the
    // destructor body likewise resets the screen before the loop is destroyed.
    CameraTest() {
        engine::Log::SetStderr(false);
        engine::Screen::SetResolution(1600, 900);
    }
    ~CameraTest() override { engine::Screen::Reset(); }

    Camera* MakeCamera(const char* name, const char* tag = "Untagged") {
        auto* o = engine::SceneObject::Create(name);
        o->SetTag(tag);
        return o->AddComponent<Camera>();
    }

    engine::Loop loop{engine::ManualClock{}};
};

// Compares each axis with an absolute tolerance. EXPECT rather than ASSERT lets one failure still
// report the other two axes.
void ExpectNear(const Vector3& a, const Vector3& b, float tolerance, const char* what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

struct Pose {
    const char* what;
    bool orthographic;
    Vector3 position;
    Vector3 euler;
    engine::Rect rect;
};

// WithParamInterface adds only the parameter, so the CameraTest fixture can be reused;
// TestWithParam would bring in a second testing::Test base.
class CameraRoundTrip : public CameraTest, public testing::WithParamInterface<Pose> {};

TEST_P(CameraRoundTrip, WorldViewportScreenAndRaysAgree) {
    const Pose& p = GetParam();
    Camera* cam = MakeCamera("cam");
    cam->orthographic = p.orthographic;
    // Both the orthographic size and the field of view are set for every pose, so the flag alone
    // decides the projection.
    cam->orthographicSize = 4;
    cam->fieldOfView = 50;
    cam->rect = p.rect;
    cam->GetTransform()->SetPosition(p.position);
    cam->GetTransform()->SetEulerAngles(p.euler);

    const Vector3 forward = cam->GetTransform()->Forward();
    const Vector3 right = cam->GetTransform()->Right();
    const Vector3 up = cam->GetTransform()->Up();
    for (Vector3 local : {Vector3(0, 0, 10), Vector3(2, -1, 5), Vector3(-3, 2.5f, 40), Vector3(0.5f, 0.25f, 1)}) {
        // The expected point is built from the transform's axes, not the camera's projection, so
        // the two are computed separately. For an unrotated camera at the origin, local (2, -1, 5)
        // is also world (2, -1, 5).
        const Vector3 world = p.position + right * local.x + up * local.y + forward * local.z;
        const Vector3 vp = cam->WorldToViewportPoint(world);
        EXPECT_NEAR(vp.z, local.z, 1e-3f) << p.what << ": z is the distance in front";
        ExpectNear(cam->ViewportToWorldPoint(vp), world, 2e-3f, p.what);
        const Vector3 sp = cam->WorldToScreenPoint(world);
        ExpectNear(cam->ScreenToWorldPoint(sp), world, 2e-3f, p.what);
        ExpectNear(cam->ScreenToViewportPoint(sp), vp, 1e-4f, p.what);

        // The ray through the point's screen position passes through the point.
        const engine::Ray ray = cam->ScreenPointToRay(sp);
        const Vector3 toPoint = world - ray.origin;
        // With a unit direction the dot product is the distance along the ray to its closest
        // approach; GetPoint there equals the world point only if the ray really passes through
        // it.
        const float along = Vector3::Dot(toPoint, ray.direction);
        EXPECT_GT(along, 0.0f) << p.what;
        ExpectNear(ray.GetPoint(along), world, 2e-3f, p.what);
        // Projecting on forward measures depth, not length, so a slanted perspective ray must also
        // start at nearClipPlane.
        EXPECT_NEAR(Vector3::Dot(ray.origin - p.position, forward), cam->nearClipPlane, 1e-3f) << "starts on the near plane";
        if (p.orthographic) ExpectNear(ray.direction, forward, 1e-4f, "orthographic rays run parallel");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Poses, CameraRoundTrip,
    testing::Values(Pose{"perspective at origin", false, {0, 0, 0}, {0, 0, 0}, {0, 0, 1, 1}},
                    Pose{"perspective turned", false, {3, 10, -7}, {35, 120, 0}, {0, 0, 1, 1}},
                    Pose{"perspective in a sub-rect", false, {-2, 1, 4}, {10, -30, 5}, {0.5f, 0.25f, 0.5f, 0.5f}},
                    Pose{"orthographic at origin", true, {0, 0, 0}, {0, 0, 0}, {0, 0, 1, 1}},
                    Pose{"orthographic top-down", true, {5, 50, 5}, {90, 0, 0}, {0, 0, 1, 1}},
                    Pose{"orthographic in a sub-rect", true, {1, 2, 3}, {-20, 45, 0}, {0, 0.5f, 0.5f, 0.5f}}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores: "perspective in a sub-rect"
        // becomes "perspective_in_a_sub_rect". Two poses must not end up with the same name.
        std::string n = info.param.what;
        for (char& c : n)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

TEST_F(CameraTest, ProjectsKnownPointsToKnownPlaces) {
    Camera* cam = MakeCamera("cam");
    cam->fieldOfView = 90;  // tan(45°) = 1: at distance d the view is 2d high
    const float aspect = 1600.0f / 900.0f;
    EXPECT_FLOAT_EQ(cam->aspect(), aspect);
    ExpectNear(cam->WorldToViewportPoint({0, 0, 10}), {0.5f, 0.5f, 10}, 1e-5f, "centre");
    ExpectNear(cam->WorldToViewportPoint({0, 10, 10}), {0.5f, 1.0f, 10}, 1e-5f, "top edge");
    // At depth 10 the half height is 10 and the half width 10 * 1.778 = 17.78, so this x lies on
    // the right edge, viewport 1.
    ExpectNear(cam->WorldToViewportPoint({10 * aspect, 0, 10}), {1.0f, 0.5f, 10}, 1e-4f, "right edge");
    // Viewport (0.5, 0) times 1600 x 900 gives pixel (800, 0): screen y counts from the bottom.
    ExpectNear(cam->WorldToScreenPoint({0, -10, 10}), {800, 0, 10}, 1e-2f, "bottom edge in pixels");
    EXPECT_LT(cam->WorldToViewportPoint({0, 0, -5}).z, 0.0f) << "behind the camera";

    cam->orthographic = true;
    cam->orthographicSize = 5;
    // The orthographic size is half the view height, so y = 5 is the top edge at any depth; the
    // next check uses depth 30 with the same scale.
    ExpectNear(cam->WorldToViewportPoint({0, 5, 3}), {0.5f, 1.0f, 3}, 1e-5f, "orthographic top");
    ExpectNear(cam->WorldToViewportPoint({5 * aspect, -5, 30}), {1.0f, 0.0f, 30}, 1e-4f, "orthographic corner");

    // A target texture's size replaces the screen's.
    cam->targetTexture = std::make_shared<engine::RenderTexture>(200, 100);
    EXPECT_EQ(cam->pixelWidth(), 200);
    EXPECT_FLOAT_EQ(cam->aspect(), 2.0f);
    ExpectNear(cam->WorldToScreenPoint({0, 0, 3}), {100, 50, 3}, 1e-3f, "texture centre");
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedMainCamera) {
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* other = MakeCamera("other");
    EXPECT_EQ(Camera::main(), nullptr) << "untagged";
    Camera* first = MakeCamera("first", "MainCamera");
    Camera* second = MakeCamera("second", "MainCamera");
    EXPECT_EQ(Camera::main(), first);
    // A disabled component and an inactive owner are separate ways to drop out; both are tried,
    // and enabling the first camera again brings it back.
    first->SetEnabled(false);
    EXPECT_EQ(Camera::main(), second);
    second->Owner()->SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    first->SetEnabled(true);
    EXPECT_EQ(Camera::main(), first);
    EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{other, first}));
    // This destroys the camera along with its owner, so the pointer must not be used afterwards;
    // the untagged camera is the one left to count.
    engine::Object::DestroyImmediate(first->Owner());
    EXPECT_EQ(Camera::main(), nullptr);
    EXPECT_EQ(Camera::allCamerasCount(), 1);
}

}  // namespace
