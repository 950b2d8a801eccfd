/*
 * Drives CameraControl frame by frame and checks where the camera and its target end up. Tests
 * either call the control's update methods directly, to pin down limits, or feed touches through
 * Input and step the loop, to cover gesture recognition and usage events. The control works with
 * the map manager, the information panel and the records component, which the fixture creates, and
 * with static state in AllState, UpdateInfomation and DateProcess. Expected movements are worked
 * out from the fixed frame time, so changing a speed or the step length changes the numbers. The
 * last tests also cover time text, the chase camera, label scaling and touches over UI panels.
 */
#include <cmath>

#include "engine/input/Input.h"
#include "engine/math/Mathf.h"
#include "foundation/JsonHelper.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiComponentTypes.h"
#include "foundation/DateTime.h"
#include "livemap/CameraControl.h"
#include "livemap/Look2.h"
#include "livemap/TheThirdPersonCamera.h"
#include "livemap/WebGlMger.h"
#include "MapFixture.h"
#include "panels/DateProcess.h"
#include "panels/SetMessageToText.h"
#include "panels/UpdateInfomation.h"

using engine::Input;
using engine::Quaternion;
using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;

namespace {
// Drag and pinch amounts are scaled by this step: at 30 frames a second, a 30 px drag contributes
// 30 * kDt = 1 unit before the speed factor.
constexpr float kDt = 1.0f / 30.0f;
}

class CameraTest : public MapTest {
protected:
    CameraTest() {
        Input::Reset();
        Input::Attach(loop);
        AllState::_currentMap = ESenceInfo::bigMap;
        AllState::_mapPoint.clear();
        UpdateInfomation::isQuit = false;
        // Starts with an empty event, so an empty LastEvent in a test means that nothing has been
        // sent since setup.
        DateProcess::setBuriedPoint = {};
        // The order is max x, min x, max z, min z. This range is wide enough that pans are not
        // clamped unless a test sets a narrower one.
        CameraControl::_mapRange = {1000, -1000, 1000, -1000};

        manager = SceneObject::Create("WebGlMger")->AddComponent<WebGlMger>();
        manager->isDone = true;
        panel = SceneObject::Create("Canvas")->AddComponent<UpdateInfomation>();
        records = SceneObject::Create("records")->AddComponent<SetMessageToText>();
        target = SceneObject::Create("area");
        SceneObject* camObj = SceneObject::Create("Main Camera");
        camObj->SetTag("MainCamera");
        camObj->AddComponent<engine::Camera>();
        control = camObj->AddComponent<CameraControl>();
        // The target is assigned before the first step so that Start already finds it.
        control->targetObject = target->GetTransform();
        cam = camObj->GetTransform();
        loop.Step(kDt);   // Start: the look-at child and the camera
    }
    // These values are static and would carry over into the next test, where a leftover isQuit,
    // for instance, would make touches do nothing.
    ~CameraTest() override {
        Input::Reset();
        UpdateInfomation::isQuit = false;
        AllState::_currentMap = ESenceInfo::bigMap;
        AllState::_mapPoint.clear();
    }

    // The camera `distance` from the target, pitched down by `pitch` degrees.
    void Place(float pitch, float distance, float yaw = 0) {
        control->targetPos = target->GetTransform()->Position();
        const Quaternion r = Quaternion::Euler(pitch, yaw, 0);
        cam->SetRotation(r);
        cam->SetPosition(control->targetPos - (r * Vector3::Forward()) * distance);
        control->SetLookat();
    }
    float Pitch() const { return cam->EulerAngles().x; }
    std::string LastEvent() const { return DateProcess::setBuriedPoint.eventName; }

    WebGlMger* manager = nullptr;
    UpdateInfomation* panel = nullptr;
    SetMessageToText* records = nullptr;
    SceneObject* target = nullptr;
    CameraControl* control = nullptr;
    engine::Transform* cam = nullptr;
};

// Orbit tilt limits.
struct TiltCase {
    const char* name;
    float pitch, tilt, distance;
    bool live, applied;
};
// CameraTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class TiltLimits : public CameraTest, public testing::WithParamInterface<TiltCase> {};

TEST_P(TiltLimits, AppliedOrRefused) {
    const TiltCase& c = GetParam();
    manager->isLiveBroadcast = c.live;
    Place(c.pitch, c.distance);
    const float distance = Vector3::Distance(cam->Position(), control->targetPos);
    control->UpdateRotate(0, c.tilt);
    EXPECT_NEAR(Pitch(), c.applied ? c.pitch + c.tilt : c.pitch, 1e-3f);
    // An orbit keeps the distance to the target.
    EXPECT_NEAR(Vector3::Distance(cam->Position(), control->targetPos), distance, 1e-3f);
    // carToCameraVec runs from the camera to the target, despite its name, and must match the pose
    // whether or not the tilt was applied.
    ExpectNear(control->carToCameraVec, control->targetPos - cam->Position(), 1e-3f);
}

// The end pitch alone does not decide: 19 - 1 = 18 is refused while 22 - 6 = 16 is applied, so the
// starting pitch counts too. In NotOneAboveTarget the distance of 2 leaves the camera only 2 *
// sin(16°), about 0.55, above the target, against 5.5 at distance 20. Live mode raises the floor:
// 35 - 6 = 29 is refused and 37 - 6 = 31 is applied.
INSTANTIATE_TEST_SUITE_P(
    Table, TiltLimits,
    testing::Values(TiltCase{"Pitch87Up2", 87, 2, 20, false, false}, TiltCase{"Pitch86Up2", 86, 2, 20, false, true},
                    TiltCase{"Pitch20Down6", 20, -6, 20, false, false},
                    TiltCase{"Pitch22Down6", 22, -6, 20, false, true},
                    TiltCase{"BelowMinX", 19, -1, 20, false, false},
                    TiltCase{"NotOneAboveTarget", 22, -6, 2, false, false},
                    TiltCase{"LiveFloor30", 35, -6, 20, true, false},
                    TiltCase{"LiveAboveFloor", 37, -6, 20, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraTest, OrbitTurnsAboutTheTargetsVerticalAxis) {
    Place(45, 20, 0);
    control->UpdateRotate(30, 0);
    // A positive amount lowers the yaw: 0 - 30 wraps round to 330.
    EXPECT_NEAR(cam->EulerAngles().y, 330, 1e-2f);
    EXPECT_NEAR(Vector3::Distance(cam->Position(), control->targetPos), 20, 1e-3f);
}

// Zoom distance limits (min 10, max 20; the camera starts 15 away).
struct ZoomCase {
    const char* name;
    float step;
    bool applied;
};
class ZoomLimits : public CameraTest, public testing::WithParamInterface<ZoomCase> {};

// A positive step moves closer. A step that would pass a limit is dropped whole, not shortened:
// from 15, a step of 6 would reach 9, so the camera stays at 15 instead of stopping at 10.
TEST_P(ZoomLimits, AppliedOrRefused) {
    Place(60, 15);
    const Vector3 before = cam->Position();
    control->UpdateScale(GetParam().step);
    const float d = Vector3::Distance(cam->Position(), control->targetPos);
    EXPECT_NEAR(d, GetParam().applied ? 15 - GetParam().step : 15, 1e-3f);
    if (!GetParam().applied) ExpectNear(cam->Position(), before);
}

INSTANTIATE_TEST_SUITE_P(Table, ZoomLimits,
                         testing::Values(ZoomCase{"InTo12", 3, true}, ZoomCase{"InTo9", 6, false},
                                         ZoomCase{"OutTo19", -4, true}, ZoomCase{"OutTo21", -6, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Pan range: the area model at (100, 0, 50) with MoveX 40 and MoveY 20.
struct PanCase {
    const char* name;
    float x;
    float expectX;
    bool clampLogged;
};
class PanLimits : public CameraTest, public testing::WithParamInterface<PanCase> {};

// Unlike tilt and zoom, a pan past the edge is cut to the edge. The sizes are full widths around
// the model, so 40 about x = 100 gives 80 to 120; a move of 30 would reach 130 and ends at 120.
TEST_P(PanLimits, ClampedToTheAreaAndTheTargetFollows) {
    SceneObject* model = SceneObject::Create("Model");
    model->GetTransform()->SetPosition({100, 0, 50});
    // SetMapRange centres the range on curModel, so the model has to be set first.
    manager->curModel = model->GetTransform();
    control->SetMapRange(40, 20);
    EXPECT_EQ(CameraControl::_mapRange, (std::array<float, 4>{120, 80, 60, 40}));
    cam->SetRotation(Quaternion::Euler(90, 0, 0));   // straight down: right is +x
    cam->SetPosition({100, 20, 50});
    control->targetPos = {100, 0, 50};
    // Capturing starts after the setup, so the log holds only what UpdateMove writes.
    engine::LogCapture log;
    control->UpdateMove(GetParam().x, 0);
    EXPECT_NEAR(cam->Position().x, GetParam().expectX, 1e-3f);
    EXPECT_NEAR(control->targetPos.x, GetParam().expectX, 1e-3f);
    EXPECT_EQ(log.Contains(" v.x:"), GetParam().clampLogged);
}

INSTANTIATE_TEST_SUITE_P(Table, PanLimits,
                         testing::Values(PanCase{"Inside", 5, 105, false}, PanCase{"PastMaxX", 30, 120, true},
                                         PanCase{"PastMinX", -45, 80, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Looking straight down, the camera's up direction is +z, so a vertical pan changes z.
TEST_F(CameraTest, PanIsRefusedOffTheBigMapAndWithAVerticalPartAfterATouch) {
    cam->SetRotation(Quaternion::Euler(90, 0, 0));
    cam->SetPosition({0, 20, 0});
    control->UpdateMove(0, 3);   // not moved by hand yet: applied
    EXPECT_NEAR(cam->Position().z, 3, 1e-3f);
    control->isOwnMove = true;
    // Once isOwnMove is set, a vertical part cancels the whole pan, including the level part of 2,
    // so x stays at 0.
    control->UpdateMove(2, 3);
    EXPECT_NEAR(cam->Position().x, 0, 1e-3f);
    AllState::_currentMap = ESenceInfo::smallMap;
    // The flag is cleared again so that only the small map can be the reason the level pan is
    // refused.
    control->isOwnMove = false;
    control->UpdateMove(2, 0);
    EXPECT_NEAR(cam->Position().x, 0, 1e-3f);
}

// The second area must replace the first range, not extend it: 60 about x = 300 gives 270 to 330,
// and 20 about z = -200 gives -210 to -190. Each area also leaves one entry in _mapPoint.
TEST_F(CameraTest, EveryAreaBringsItsOwnPanLimits) {
    SceneObject* a = SceneObject::Create("A");
    SceneObject* b = SceneObject::Create("B");
    b->GetTransform()->SetPosition({300, 0, -200});
    manager->curModel = a->GetTransform();
    control->SetMapRange(10, 10);
    EXPECT_EQ(CameraControl::_mapRange, (std::array<float, 4>{5, -5, 5, -5}));
    manager->curModel = b->GetTransform();
    control->SetMapRange(60, 20);
    EXPECT_EQ(CameraControl::_mapRange, (std::array<float, 4>{330, 270, -190, -210}));
    ASSERT_EQ(AllState::_mapPoint.size(), 2u);
}

// Press and lift both happen before the first step, so the control sees the tap within a single
// frame. The event follows on the second frame, not the first.
TEST_F(CameraTest, SingleTapSendsOneOrbitEvent) {
    AllState::_coachID = "C7";
    Place(45, 20);
    Input::TouchDown(0, {100, 100});
    Input::TouchUp(0, {100, 100});
    loop.Step(kDt);
    EXPECT_EQ(LastEvent(), "");
    loop.Step(kDt);
    EXPECT_EQ(LastEvent(), "Robot_Rotate");
    EXPECT_EQ(DateProcess::setBuriedPoint.buriedPoint.CoachId, "C7");
    EXPECT_EQ(DateProcess::setBuriedPoint.buriedPoint.usageNumber, "1");
}

TEST_F(CameraTest, DraggingOneFingerOrbits) {
    Place(45, 20);
    const float yaw = cam->EulerAngles().y;
    // The first step registers the finger where it landed; the orbit comes from the movement seen
    // in the next one.
    Input::TouchDown(0, {100, 100});
    loop.Step(kDt);
    Input::TouchMove(0, {130, 100});
    loop.Step(kDt);
    // dx 30 px -> -30 * dt * 5 degrees turned the other way.
    EXPECT_NEAR(engine::Mathf::DeltaAngle(yaw, cam->EulerAngles().y), 30 * kDt * 5, 1e-2f);
    EXPECT_TRUE(control->isOwnMove);
}

// Without isQuit, the 60 px drag would turn the camera by 60 * kDt * 5 = 10 degrees, so an
// unchanged position shows that the gesture was dropped.
TEST_F(CameraTest, TouchesDoNothingWhileQuittingOrLoading) {
    Place(45, 20);
    const Vector3 before = cam->Position();
    UpdateInfomation::isQuit = true;
    Input::TouchDown(0, {100, 100});
    loop.Step(kDt);
    Input::TouchMove(0, {160, 100});
    loop.Step(kDt);
    Input::TouchUp(0, {160, 100});
    loop.Step(kDt);
    ExpectNear(cam->Position(), before);
    EXPECT_EQ(LastEvent(), "");
}

TEST_F(CameraTest, TwoFingerDragWithAVerticalPartDoesNotPan) {
    cam->SetRotation(Quaternion::Euler(90, 0, 0));
    cam->SetPosition({0, 20, 0});
    control->targetPos = {0, 0, 0};
    control->SetLookat();
    Input::TouchDown(0, {100, 100});
    Input::TouchDown(1, {200, 100});
    loop.Step(kDt);
    Input::TouchMove(0, {120, 105});
    Input::TouchMove(1, {220, 105});
    loop.Step(kDt);
    // The gesture is recognised as a pan even though its 5 px vertical part keeps the camera from
    // moving.
    EXPECT_TRUE(control->pingyi);
    EXPECT_NEAR(cam->Position().x, 0, 1e-4f);
    // A level drag pans.
    Input::TouchMove(0, {140, 105});
    Input::TouchMove(1, {240, 105});
    loop.Step(kDt);
    // Each finger moves 20 px, 40 in total, so x becomes 40 / 30 * -0.5, about -0.67. The camera
    // goes against the drag, and the map appears to follow the fingers.
    EXPECT_NEAR(cam->Position().x, 40 * kDt * -0.5f, 1e-3f);
}

TEST_F(CameraTest, PinchZoomsByTheFingerChangeAndReportsOnLift) {
    Place(60, 15);
    Input::TouchDown(0, {100, 100});
    Input::TouchDown(1, {200, 100});
    loop.Step(kDt);
    const float before = Vector3::Distance(cam->Position(), control->targetPos);
    Input::TouchMove(0, {90, 100});
    Input::TouchMove(1, {210, 100});   // apart by 20 px: zoom in
    loop.Step(kDt);
    // The gap grows from 100 to 120 px, so the zoom is 20 / 30 * 2, about 1.33. That takes the
    // distance from 15 to roughly 13.67, inside the limits, so the step is not refused.
    EXPECT_NEAR(before - Vector3::Distance(cam->Position(), control->targetPos), 20 * kDt * 2.0f, 1e-3f);
    EXPECT_TRUE(control->suofang);
    // One finger still moves in the frame in which the other lifts. The lift ends the pinch, sends
    // the event and clears suofang in that same frame.
    Input::TouchMove(0, {80, 100});
    Input::TouchUp(1, {230, 100});
    loop.Step(kDt);
    EXPECT_EQ(LastEvent(), "Robot_Enlarge");
    EXPECT_FALSE(control->suofang);
}

TEST_F(CameraTest, SendControlOfAnUnknownIdSendsNothing) {
    control->SendControl(5);
    EXPECT_EQ(LastEvent(), "");
    control->SendControl(0);
    EXPECT_EQ(LastEvent(), "Robot_Translation");
}

// targetPos serves two purposes: during the flight it is the camera's destination, 20 above the
// area, and on arrival it returns to the area itself as the point to orbit.
TEST_F(CameraTest, OverviewFlightJumpsAndClearsTheMapStateASecondLater) {
    target->GetTransform()->SetPosition({10, 0, 10});
    control->targetVec = {88, 90, 0};
    records->mapState = 2;
    control->StartMoveTarget(CameraMoveState::CameraMoveState_ToBig, false);
    ExpectNear(control->targetPos, {10, 20, 10});
    loop.Step(kDt);
    // With false as the second argument, the flight takes a single frame instead of easing in.
    ExpectNear(cam->Position(), {10, 20, 10});
    ExpectNear(cam->EulerAngles(), {88, 90, 0}, 1e-2f);
    EXPECT_EQ(control->ActionState, CameraMoveState::CameraMoveState_None);
    ExpectNear(control->targetPos, {10, 0, 10});
    EXPECT_EQ(records->mapState, 2);
    // mapState still reads 2 on arrival and is cleared by a delayed action, so the loop runs
    // slightly longer than a second.
    loop.StepFor(1.1, kDt);
    EXPECT_EQ(records->mapState, 0);
}

// arrive is the distance at which the flight should stop: 20 normally and 8.5 in live broadcast.
struct ArrivalCase {
    const char* name;
    bool live;
    float arrive;
};
class CarFlight : public CameraTest, public testing::WithParamInterface<ArrivalCase> {};

TEST_P(CarFlight, ApproachesUntilTheViewDistance) {
    manager->isLiveBroadcast = GetParam().live;
    // The camera starts 100 away (a 60-80-100 triangle), far outside both arrival distances, so
    // there is a real approach to observe.
    cam->SetPosition({0, 60, -80});
    SceneObject* car = SceneObject::Create("DEV1");
    car->GetTransform()->SetPosition({0, 0, 0});
    control->targetObject = car->GetTransform();
    control->StartMoveTarget(CameraMoveState::CameraMoveState_ToSmall, true);
    // Going back is blocked while the camera is in flight and allowed again once it arrives.
    EXPECT_FALSE(panel->canBack);
    int frames = 0;
    float last = Vector3::Distance(cam->Position(), {0, 0, 0});
    // The cap of 300 frames, 10 s of simulated time, turns a flight that never ends into a failure
    // instead of an endless loop.
    while (control->ActionState != CameraMoveState::CameraMoveState_None && frames < 300) {
        loop.Step(kDt);
        const float d = Vector3::Distance(cam->Position(), {0, 0, 0});
        EXPECT_LE(d, last + 1.0f);   // only the pitch lift may add
        last = d;
        ++frames;
    }
    ASSERT_LT(frames, 300);
    EXPECT_GT(frames, 1);   // a smooth approach
    EXPECT_LE(last, GetParam().arrive + 1e-3f);
    // Stopping far inside the view distance would be an overshoot: the camera must stay beyond 16
    // normally and 6.8 in live mode.
    EXPECT_GT(last, GetParam().arrive * 0.8f);
    EXPECT_TRUE(panel->canBack);
    EXPECT_EQ(records->mapState, 2);
}

INSTANTIATE_TEST_SUITE_P(Modes, CarFlight,
                         testing::Values(ArrivalCase{"Normal", false, 20}, ArrivalCase{"Live", true, 8.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraTest, SmallMapFollowsTheCarRaisedInLiveBroadcast) {
    manager->isLiveBroadcast = true;
    AllState::_currentMap = ESenceInfo::smallMap;
    Place(45, 10);
    control->isOwnMove = true;   // no turning behind the car
    // The offset is saved before the car moves. It points from camera to target, so the expected
    // camera position is the new target minus the offset.
    const Vector3 offset = control->carToCameraVec;
    target->GetTransform()->SetPosition({5, 0, 7});
    loop.Step(kDt);
    // Live broadcast lifts the followed point 1.5 above the car, and the camera rises with it.
    ExpectNear(control->targetPos, {5, 1.5f, 7});
    ExpectNear(cam->Position(), Vector3(5, 1.5f, 7) - offset, 1e-3f);
}

TEST_F(CameraTest, UsageTimeSpans) {
    EXPECT_EQ(DateProcess::TimeSpanText(0), "00:00:00");
    // 303 seconds and a quarter: the fraction has seven digits, one per tick decimal, and is left
    // out when it is zero.
    EXPECT_EQ(DateProcess::TimeSpanText((5 * 60 + 3) * DateTime::TicksPerSecond + DateTime::TicksPerSecond / 4),
              "00:05:03.2500000");
    // Hours stop at 24 and carry into a day part, so 30 hours become one day and six hours.
    EXPECT_EQ(DateProcess::TimeSpanText(30 * DateTime::TicksPerHour), "1.06:00:00");
    const DateTime now(2026, 12, 26, 10, 0, 0, 0, DateTimeKind::Utc);
    // Freezing the clock makes the elapsed time exactly 125 s, or 00:02:05. The source is reset
    // right after the call so that later code reads the real time again.
    DateTime::SetUtcNowSource([now] { return now; });
    DateProcess::SetBuriedPoint(EBuriedPoint::Robot_PageStay, "2", "", "", now.AddSeconds(-125), "");
    DateTime::SetUtcNowSource({});
    EXPECT_EQ(DateProcess::setBuriedPoint.buriedPoint.usageTime, "00:02:05");
    // Unset fields must appear as empty strings in this fixed order. The coach id is spliced in
    // because it is static and another test may have changed it.
    EXPECT_EQ(JsonHelper::ToJsonStr(DateProcess::setBuriedPoint),
              R"({"eventName":"Robot_PageStay","buriedPoint":{"source":"2","CoachId":")" + AllState::_coachID +
                  R"(","stuId":"","vehicleId":"","usageTime":"00:02:05","usageNumber":""}})");
}

TEST_F(CameraTest, ChaseCameraAndLabelScale) {
    SceneObject* car = SceneObject::Create("car");
    auto* chase = SceneObject::Create("chase")->AddComponent<TheThirdPersonCamera>();
    chase->follow = car->GetTransform();
    loop.Step(0.25f);   // fraction 0.5 of the way to (0, 4, -5)
    ExpectNear(chase->GetTransform()->Position(), {0, 2, -2.5f}, 1e-3f);
    // The scale is not proportional to the input: ten times the value raises it only from 0.2 to
    // 0.3, and 62.5 gives 0.12 where proportion would give 0.125.
    EXPECT_FLOAT_EQ(Look2::ScaleFor(100), 0.2f);
    EXPECT_FLOAT_EQ(Look2::ScaleFor(1000), 0.3f);
    EXPECT_FLOAT_EQ(Look2::ScaleFor(62.5f), 0.12f);
}

TEST_F(CameraTest, TouchesOverThePanelsAreTheirs) {
    engine::ui::RegisterComponentTypes();
    SceneObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    SceneObject* canvas = SceneObject::Create("UiCanvas");
    canvas->AddComponent<engine::Canvas>();
    SceneObject* cover = SceneObject::Create("cover", canvas->GetTransform());
    auto* image = cover->AddComponent<engine::Image>();
    // Anchors at opposite corners with no size delta stretch the image over the whole canvas, so
    // the touches land on it wherever they fall.
    image->rectTransform()->SetAnchorMin({0, 0});
    image->rectTransform()->SetAnchorMax({1, 1});
    image->rectTransform()->SetSizeDelta({0, 0});
    Place(45, 20);
    loop.Step(kDt);
    const Vector3 before = cam->Position();
    Input::TouchDown(0, {100, 100});
    loop.Step(kDt);
    Input::TouchMove(0, {160, 120});
    loop.Step(kDt);
    Input::TouchUp(0, {160, 120});
    loop.Step(kDt);
    // An orbit event can come a frame after the lift, so a second step is needed before its
    // absence means anything.
    loop.Step(kDt);
    ExpectNear(cam->Position(), before);
    EXPECT_EQ(LastEvent(), "");
    // The same gesture off the panels orbits.
    cover->SetActive(false);
    Input::TouchDown(0, {100, 100});
    loop.Step(kDt);
    Input::TouchMove(0, {160, 120});
    loop.Step(kDt);
    Input::TouchUp(0, {160, 120});
    loop.Step(kDt);
    loop.Step(kDt);
    EXPECT_GT(Vector3::Distance(cam->Position(), before), 0.1f);
    EXPECT_EQ(LastEvent(), "Robot_Rotate");
}
