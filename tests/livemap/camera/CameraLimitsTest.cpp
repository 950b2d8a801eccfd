// The touch camera's orbit, pan and zoom limits as the map manager hands
// them over: an area switch brings the area's distances and pan range, a car
// selection the car view's distances (and the small map, where pans stop).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/app/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Quaternion.h"
#include "engine/render/Camera.h"
#include "livemap/AreaData.h"
#include "livemap/CameraControl.h"
#include "livemap/CarController.h"
#include "livemap/WebGlMger.h"
#include "net/AllState.h"
#include "panels/UpdateInfomation.h"

using engine::Quaternion;
using engine::SceneObject;
using engine::Vector3;

namespace {

constexpr float kDt = 1.0f / 30.0f;
// The area's model; its pan range is 40 x 20 around it.
const Vector3 kModel(100, 0, 50);

enum class View { Area, LiveArea, Car };
enum class Move { Tilt, TiltNear, PanX, PanY, Zoom };

struct LimitCase {
    const char* name;
    View setup;
    Move move;
    float start;    // Tilt: pitch; Zoom: distance to the target; pans: unused
    float amount;   // the step handed to UpdateRotate / UpdateMove / UpdateScale
    float expect;   // Tilt: pitch; Zoom: distance; PanX: camera x; PanY: camera z
};

class CameraLimits : public testing::TestWithParam<LimitCase> {
protected:
    CameraLimits() {
        engine::Log::SetStderr(false);
        AllState::_currentMap = ESenceInfo::bigMap;
        AllState::_mapPoint.clear();
        AllState::isCam = false;
        UpdateInfomation::isQuit = false;
        SceneObject* camObj = SceneObject::Create("Main Camera");
        camObj->SetTag("MainCamera");
        camObj->AddComponent<engine::Camera>();
        camera = camObj->AddComponent<CameraControl>();
        cam = camObj->GetTransform();
        map = SceneObject::Create("WebGlMger")->AddComponent<WebGlMger>();

        // One generated area, already made: the switch shows it again.
        auto area = std::make_shared<AreaData>();
        area->sceneName = "AREA1";
        area->areaID = "1";
        area->modelName = "Model";
        area->RotX = 0;
        area->RotY = 90;   // overview looks straight down
        area->MinDis = 3;
        area->MaxDis = 90;
        area->MoveX = 40;
        area->MoveY = 20;
        SceneObject* scene = SceneObject::Create("AREA1");
        SceneObject* common = SceneObject::Create("common", scene->GetTransform());
        SceneObject::Create("Model", common->GetTransform())->GetTransform()->SetPosition(kModel);
        area->scene = scene;
        map->areaData.push_back(area);
        loop.Step(kDt);
    }
    ~CameraLimits() override {
        AllState::_currentMap = ESenceInfo::bigMap;
        AllState::_mapPoint.clear();
    }

    void Prepare(View setup) {
        map->currentArea = map->areaData[0];
        map->SceneChang(map->currentArea);
        loop.Step(kDt);   // the overview flight lands in one frame
        map->isLiveBroadcast = setup == View::LiveArea;
        if (setup == View::Car) {
            SceneObject* car = SceneObject::Create("D1");
            car->GetTransform()->SetPosition(kModel + Vector3(5, 0, 5));
            map->cars["D1"] = car->AddComponent<CarController>();
            ASSERT_TRUE(map->SetFirst("D1"));
            AllState::_currentMap = ESenceInfo::smallMap;
        }
        if (engine::Transform* target = camera->targetObject.Get()) camera->targetPos = target->Position();
    }
    // The camera `distance` from the target, pitched down by `pitch` degrees.
    void Place(float pitch, float distance) {
        const Quaternion r = Quaternion::Euler(pitch, 0, 0);
        cam->SetRotation(r);
        cam->SetPosition(camera->targetPos - (r * Vector3::Forward()) * distance);
        camera->SetLookat();
    }

    engine::Loop loop{engine::ManualClock{}};
    CameraControl* camera = nullptr;
    engine::Transform* cam = nullptr;
    WebGlMger* map = nullptr;
};

TEST_P(CameraLimits, AppliedClampedOrRefused) {
    const LimitCase& c = GetParam();
    Prepare(c.setup);
    if (c.setup == View::Car) {
        EXPECT_FLOAT_EQ(camera->maxDistance, 20);
        EXPECT_FLOAT_EQ(camera->minDistance, 10);
    } else {
        EXPECT_FLOAT_EQ(camera->maxDistance, 90);
        EXPECT_FLOAT_EQ(camera->minDistance, 3);
        EXPECT_EQ(CameraControl::_mapRange, (std::array<float, 4>{120, 80, 60, 40}));
    }
    switch (c.move) {
        case Move::Tilt:
        case Move::TiltNear: {
            Place(c.start, c.move == Move::TiltNear ? 2.0f : 30.0f);
            const float distance = Vector3::Distance(cam->Position(), camera->targetPos);
            camera->UpdateRotate(0, c.amount);
            EXPECT_NEAR(cam->EulerAngles().x, c.expect, 1e-3f);
            EXPECT_NEAR(Vector3::Distance(cam->Position(), camera->targetPos), distance, 1e-3f);
            break;
        }
        case Move::PanX:
        case Move::PanY:
            cam->SetRotation(Quaternion::Euler(90, 0, 0));   // right is +x, up is +z
            cam->SetPosition(kModel + Vector3(0, 30, 0));
            camera->isOwnMove = false;
            c.move == Move::PanX ? camera->UpdateMove(c.amount, 0) : camera->UpdateMove(0, c.amount);
            EXPECT_NEAR(c.move == Move::PanX ? cam->Position().x : cam->Position().z, c.expect, 1e-3f);
            EXPECT_NEAR(cam->Position().y, 30, 1e-3f);
            break;
        case Move::Zoom:
            Place(60, c.start);
            camera->UpdateScale(c.amount);
            EXPECT_NEAR(Vector3::Distance(cam->Position(), camera->targetPos), c.expect, 1e-3f);
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CameraLimits,
    testing::Values(
        // Orbit: up to 88 looking down; towards the horizon not below 15 (30 live), not under minX,
        // only while more than 1 above the target.
        LimitCase{"TiltDownTo88", View::Area, Move::Tilt, 86, 2, 88},
        LimitCase{"TiltDownPast88", View::Area, Move::Tilt, 87, 2, 87},
        LimitCase{"TiltUpTo16", View::Area, Move::Tilt, 22, -6, 16},
        LimitCase{"TiltUpPast15", View::Area, Move::Tilt, 20, -6, 20},
        LimitCase{"TiltUpBelowMinX", View::Area, Move::Tilt, 19, -1, 19},
        LimitCase{"TiltUpTooCloseAboveTarget", View::Area, Move::TiltNear, 22, -6, 22},
        LimitCase{"LiveTiltUpPast30", View::LiveArea, Move::Tilt, 35, -6, 35},
        LimitCase{"LiveTiltUpTo31", View::LiveArea, Move::Tilt, 37, -6, 31},
        LimitCase{"CarTiltUpTo16", View::Car, Move::Tilt, 22, -6, 16},
        // Pan: clamped to the area's range, big map only.
        LimitCase{"PanRightInside", View::Area, Move::PanX, 0, 10, 110},
        LimitCase{"PanRightClamped", View::Area, Move::PanX, 0, 30, 120},
        LimitCase{"PanLeftClamped", View::Area, Move::PanX, 0, -30, 80},
        LimitCase{"PanUpClamped", View::Area, Move::PanY, 0, 15, 60},
        LimitCase{"PanDownClamped", View::Area, Move::PanY, 0, -15, 40},
        LimitCase{"CarViewDoesNotPan", View::Car, Move::PanX, 0, 10, 100},
        // Zoom: within the area's 3..90, the car view's 10..20.
        LimitCase{"ZoomIn", View::Area, Move::Zoom, 90, 50, 40},
        LimitCase{"ZoomInPastMin", View::Area, Move::Zoom, 10, 8, 10},
        LimitCase{"ZoomOut", View::Area, Move::Zoom, 80, -5, 85},
        LimitCase{"ZoomOutPastMax", View::Area, Move::Zoom, 80, -15, 80},
        LimitCase{"CarZoomIn", View::Car, Move::Zoom, 15, 3, 12},
        LimitCase{"CarZoomInPastMin", View::Car, Move::Zoom, 15, 6, 15},
        LimitCase{"CarZoomOut", View::Car, Move::Zoom, 15, -4, 19},
        LimitCase{"CarZoomOutPastMax", View::Car, Move::Zoom, 15, -6, 15}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
