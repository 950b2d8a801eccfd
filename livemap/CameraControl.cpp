/*
 * Drives the map camera around targetPos by timed flights, touch gestures and following a target
 * object. StartMoveTarget sets ActionState, FlightStep advances the flight from Update, and
 * gestures and following wait until the state is None again. The shared offset carToCameraVec is
 * targetPos minus the camera position; turning and zooming renew it, and following subtracts it
 * from the target's position. LookatPos is a child aimed at targetPos that gives zooming its
 * direction without turning the camera. SetMapRange has to supply the limits before UpdateMove can
 * clamp to them.
 */
#include "livemap/CameraControl.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/app/Log.h"
#include "engine/app/SystemInfo.h"
#include "engine/core/FieldIo.h"
#include "engine/core/JsonMath.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Primitive.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/EventSystem.h"
#include "foundation/DateTime.h"
#include "livemap/WebGlMger.h"
#include "net/AllState.h"
#include "panels/DateProcess.h"
#include "panels/SetMessageToText.h"
#include "panels/UpdateInfomation.h"

using engine::Input;
using engine::TouchPhase;
using engine::Vector2;
using engine::Vector3;

namespace {

std::string Text(const Vector3& v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
    return buf;
}

std::string Num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Without an event system no touch counts as being on the panels.
bool OverUi(const engine::Touch& touch) {
    const engine::EventSystem* events = engine::EventSystem::current();
    return events && events->IsPointerOverGameObject(touch.fingerId);
}

bool BigMap() { return AllState::_currentMap == ESenceInfo::bigMap; }

bool LiveBroadcast() {
    const WebGlMger* manager = WebGlMger::Instance.Get();
    return manager && manager->isLiveBroadcast;
}

void SetCanBack(bool value) {
    if (UpdateInfomation* panel = UpdateInfomation::Instance.Get()) panel->canBack = value;
}

void SetMapState(int value) {
    if (SetMessageToText* panel = SetMessageToText::_instance.Get()) panel->mapState = value;
}

}  // namespace

// minX is an angle in degrees, not a position: UpdateRotate and FlightStep compare it with the
// camera's pitch.
void CameraControl::Fields(engine::FieldIo& io) {
    io("maxDistance", maxDistance);
    io("minDistance", minDistance);
    io("targetVec", targetVec);
    io("minX", minX);
}

void CameraControl::Start() { Init(); }

void CameraControl::Init() {
    ActionState = CameraMoveState::CameraMoveState_None;
    SetLookat();
    ca = engine::Camera::main();
}

// The child is made once; later calls only aim it again and renew the offset from the current
// targetPos.
void CameraControl::SetLookat() {
    if (!LookatPos) {
        engine::SceneObject* child = engine::SceneObject::Create("child", GetTransform());
        child->GetTransform()->SetLocalPosition(Vector3::Zero());
        child->GetTransform()->SetLocalScale(Vector3::One());
        LookatPos = child->GetTransform();
    }
    LookatPos->LookAt(targetPos);
    carToCameraVec = targetPos - GetTransform()->Position();
    engine::Log::Info("LookatPos =" + Text(LookatPos->Position()) + ",carToCameraVec=" + Text(carToCameraVec));
}

void CameraControl::LookAtTarget() {
    if (auto* look = LookatPos.Get()) look->LookAt(targetPos);
}

// A target is accepted only during the flight to the small map; in other states the call changes
// nothing.
void CameraControl::SetTargetObj(engine::Transform* tr) {
    if (ActionState == CameraMoveState::CameraMoveState_ToSmall) targetObject = tr;
}

void CameraControl::SetRect(float w) {
    const engine::Rect viewport{0, 0, w, 1};
    if (engine::Camera* main = engine::Camera::main()) main->rect = viewport;
    if (engine::Camera* own = ca.Get()) own->rect = viewport;
}

void CameraControl::SetMapRange(float x, float y) {
    // Cleared first, so every area brings its own limits.
    AllState::_mapPoint.clear();
    if (WebGlMger* manager = WebGlMger::Instance.Get()) manager->SetmapPoint(x, y);
    // With fewer than two points the limits of the previous area stay in force.
    if (AllState::_mapPoint.size() < 2) {
        engine::Log::Error("地图范围未设置");
        return;
    }
    const Vector2 a = AllState::_mapPoint[0], b = AllState::_mapPoint[1];
    // The order is upper x, lower x, upper z, lower z, as UpdateMove reads it: points (50, 40) and
    // (-50, -40) give 50, -50, 40, -40.
    _mapRange = {a.x, b.x, a.y, b.y};
    engine::Log::Info("ranx0=" + Num(_mapRange[0]) + ",ranx1=" + Num(_mapRange[1]) + ",ranx2=" + Num(_mapRange[2]) +
                      ",ranx3=" + Num(_mapRange[3]));
}

void CameraControl::Update() {
    // This comes before the guards, so a flight goes on even while the manager is not done. A
    // flight that ends here lets touches through in the same frame.
    if (ActionState != CameraMoveState::CameraMoveState_None) FlightStep();
    const WebGlMger* manager = WebGlMger::Instance.Get();
    if (UpdateInfomation::isQuit || !manager || !manager->isDone || !targetObject ||
        ActionState != CameraMoveState::CameraMoveState_None)
        return;
    // These flags last one frame. isRotate, set by OneFinger, holds back the following below so
    // that it does not work against the turn just made.
    isMove = isScale = isRotate = false;

    const int touches = Input::touchCount();
    if (touches == 2) {
        isOwnMove = true;
        LookAtTarget();
        TwoFingers();
    } else if (touches == 1) {
        OneFinger();
    }

    engine::Transform* target = targetObject.Get();
    if (AllState::_currentMap == ESenceInfo::smallMap && !isRotate && target) {
        targetPos = target->Position();
        if (LiveBroadcast()) targetPos.y += 1.5f;
        // With the target at (10, 0, 5) and an offset of (0, -8, 6) the camera goes to (10, 8,
        // -1). As the offset is kept, the viewing distance and side stay the same while the target
        // drives.
        GetTransform()->SetPosition(targetPos - carToCameraVec);
        // Live broadcast turns behind the car unless the coach took over.
        if (LiveBroadcast() && !isOwnMove)
            UpdateRotate(GetTransform()->EulerAngles().y - target->EulerAngles().y, -2);
    }
}

void CameraControl::OneFinger() {
    const engine::Touch touch = Input::GetTouch(0);
    // A touch on the panels is theirs, from the first move to the lift.
    if (OverUi(touch)) return;
    if (touch.phase == TouchPhase::Moved) {
        // Stays set after the lift and stops the automatic turning in live broadcast until
        // StartMoveTarget clears it.
        isOwnMove = true;
        isRotate = true;
        const float dt = engine::Time::DeltaTime();
        UpdateRotate(touch.deltaPosition.x * dt * -5.0f, touch.deltaPosition.y * dt * -4.0f);
    }
    if (touch.phase == TouchPhase::Ended) {
        LookAtTarget();
        SendControl(2);
    }
}

void CameraControl::TwoFingers() {
    const engine::Touch t0 = Input::GetTouch(0);
    const engine::Touch t1 = Input::GetTouch(1);
    // The frame in which the second finger lands only records the starting points. Later frames
    // compare with the frame before, not with the start of the gesture.
    if (t1.phase == TouchPhase::Began) {
        beginChangeVec = Vector3(t1.position.x - t0.position.x, t1.position.y - t0.position.y, 0);
        beginpos0 = t0.position;
        beginpos1 = t1.position;
        return;
    }
    const float dt = engine::Time::DeltaTime();
    changeVector = Vector3(t1.position.x - t0.position.x, t1.position.y - t0.position.y, 0);
    changeScale = changeVector - beginChangeVec;
    // Fingers moving apart give 1, which zooms in. A span going from (100, 0) to (110, 0) in 0.02
    // s on the big map gives 10 * 1 * 0.02 * 2 = 0.4 units towards the target, provided the change
    // of 10 exceeds ROTATE_CHANGE.
    scaleDir = changeVector.Magnitude() > beginChangeVec.Magnitude() ? 1 : -1;
    change0 = t0.position - beginpos0;
    change1 = t1.position - beginpos1;
    beginChangeVec = changeVector;
    beginpos0 = t0.position;
    beginpos1 = t1.position;
    changeMove = change0 + change1;

    // The sum of both movements tells a shared drag from a pinch: (5, 0) and (-5, 0) cancel to
    // zero, while (5, 0) twice adds up to 10.
    if (change0.Magnitude() > 3 && change1.Magnitude() > 3 && changeMove.Magnitude() > MOVE_CHANGE && BigMap()) {
        isMove = true;
        pingyi = true;
    }
    if (changeScale.Magnitude() > ROTATE_CHANGE) {
        isScale = true;
        suofang = true;
    }
    if (isMove) UpdateMove(changeMove.x * dt * -0.5f, changeMove.y * dt * -0.5f);
    if (isScale) UpdateScale(changeScale.Magnitude() * static_cast<float>(scaleDir) * dt * (BigMap() ? 2.0f : 0.6f));
    // pingyi and suofang outlive the per-frame flags, so each kind of gesture is reported once,
    // when the second finger lifts, and not in every frame.
    if (t1.phase == TouchPhase::Ended) {
        if (pingyi) {
            pingyi = false;
            SendControl(0);
        }
        if (suofang) {
            suofang = false;
            SendControl(1);
        }
    }
}

// Turns by x degrees around the vertical through targetPos and by y degrees in pitch. The sign of
// x is reversed, so the live broadcast call with camera yaw 100 and target yaw 70 passes 30 and
// brings the camera to 70. A pitch step that would break a limit is dropped whole, not shortened.
void CameraControl::UpdateRotate(float x, float y) {
    engine::Transform* t = GetTransform();
    if (x != 0) {
        t->RotateAround(targetPos, Vector3::Up(), -x);
        carToCameraVec = targetPos - t->Position();
    }
    if (y == 0) return;
    const float p = t->LocalEulerAngles().x;
    if (y > 0) {
        // Keeps the camera short of looking straight down: pitch 80 with y 10 would reach 90 and
        // is refused.
        if (p + y > 88) return;
    } else {
        const float floor = LiveBroadcast() ? 30.0f : 15.0f;
        // Outside live broadcast, pitch 20 with y -6 would reach 14, below the floor of 15, and is
        // refused. The camera must also be more than one unit above the target to go lower.
        if (p < minX || p + y < floor || !(t->Position().y > targetPos.y + 1)) return;
    }
    t->RotateAround(targetPos, t->Right(), y);
    carToCameraVec = targetPos - t->Position();
}

void CameraControl::UpdateMove(float x, float y) {
    if (!BigMap()) return;
    if (y != 0 && isOwnMove) return;
    engine::Transform* t = GetTransform();
    const Vector3 before = t->Position();
    // The step is given in the camera's own axes, and the local rotation carries it into the
    // parent's space, where the limits apply.
    Vector3 v = t->LocalPosition() + t->LocalRotation() * Vector3(x, y, 0);
    if (v.x > _mapRange[0]) {
        engine::Log::Info(" v.x:" + Num(v.x) + " _mapRange[0]:" + Num(_mapRange[0]));
        v.x = _mapRange[0];
    } else if (v.x < _mapRange[1]) {
        engine::Log::Info(" v.x:" + Num(v.x) + " _mapRange[0]:" + Num(_mapRange[1]));
        v.x = _mapRange[1];
    }
    if (v.z > _mapRange[2]) {
        engine::Log::Info(" v.z:" + Num(v.z) + " _mapRange[0]:" + Num(_mapRange[2]));
        v.z = _mapRange[2];
    } else if (v.z < _mapRange[3]) {
        engine::Log::Info(" v.z:" + Num(v.z) + " _mapRange[0]:" + Num(_mapRange[3]));
        v.z = _mapRange[3];
    }
    t->SetLocalPosition(v);
    // The target point shifts by the distance really covered after clamping, so the camera keeps
    // its offset from it.
    targetPos = targetPos + (t->Position() - before);
    LookAtTarget();
}

void CameraControl::UpdateScale(float s) {
    engine::Transform* look = LookatPos.Get();
    if (!look) return;
    engine::Transform* t = GetTransform();
    const Vector3 candidate = t->Position() + look->Forward() * s;
    const float d = Vector3::Distance(candidate, targetPos);
    // Each limit blocks only its own direction, so a camera already beyond maxDistance can still
    // zoom in and one closer than minDistance can still zoom out.
    if (s >= 0 && d <= minDistance) return;
    if (s < 0 && d >= maxDistance) return;
    t->SetPosition(candidate);
    carToCameraVec = targetPos - t->Position();
}

// Sets the destination and pace of a flight that FlightStep then carries out. The flight to the
// big map ends straight above the target: (10, 0, 5) with maxDistance 60 gives (10, 60, 5). The
// one to the small map heads for the target itself and stops short of it, with going back blocked
// until arrival.
void CameraControl::StartMoveTarget(CameraMoveState state, bool isCountSpeed) {
    ActionState = state;
    engine::Transform* target = targetObject.Get();
    if (state == CameraMoveState::CameraMoveState_ToBig) {
        if (target) targetPos = target->Position() + Vector3::Up() * maxDistance;
    } else if (state == CameraMoveState::CameraMoveState_ToSmall) {
        SetCanBack(false);
        if (target) targetPos = target->Position();
        GetTransform()->LookAt(targetPos);
    }
    fMoveSpeed = isCountSpeed ? 1.0f : 5000.0f;
    engine::Log::Info("测试1 begin targetPos=" + Text(targetPos) + ",pos=" + Text(GetTransform()->Position()) +
                      ",ActionState=" + refl::EnumToString(state) + ",fMoveSpeed=" + Num(fMoveSpeed));
    isOwnMove = false;
}

void CameraControl::FlightStep() {
    engine::Transform* t = GetTransform();
    const float k = LiveBroadcast() ? 10.0f : 6.0f;
    const float distance = Vector3::Distance(t->Position(), targetPos);
    // The step is a share of the distance left, so the flight slows as it nears. With a fixed step
    // of 0.02 and k = 6, speed 1 covers 12% of the rest per call, while speed 5000 gives a factor
    // of 600 and lands in one call.
    const float m = fMoveSpeed * distance * engine::Time::FixedDeltaTime() * k;
    t->SetPosition(Vector3::MoveTowards(t->Position(), targetPos, m));
    engine::Transform* target = targetObject.Get();

    if (ActionState == CameraMoveState::CameraMoveState_ToBig) {
        t->SetEulerAngles(targetVec);
        // The squared limit stands for a distance of 0.00001. As each step covers only a share of
        // the rest, an exact match could be long in coming.
        if ((t->Position() - targetPos).SqrMagnitude() < 1e-10f) {
            // In flight targetPos was the point overhead; from here on it is the object again, so
            // gestures turn around the object.
            if (target) targetPos = target->Position();
            LookAtTarget();
            engine::Log::Info("看向" + (target ? target->Owner()->Name() : std::string()));
            ActionState = CameraMoveState::CameraMoveState_None;
            StartRoutine(WaitOneTime());
        }
    } else if (ActionState == CameraMoveState::CameraMoveState_ToSmall) {
        // A view that is too flat is lifted by one unit per call and aimed again until the pitch
        // reaches minX.
        if (t->EulerAngles().x < minX) {
            t->SetPosition(t->Position() + Vector3::Up());
            t->LookAt(targetPos);
            LookAtTarget();
        }
        // Live broadcast ends 11.5 units closer: maxDistance 20 stops the flight at 8.5.
        const float arrive = LiveBroadcast() ? maxDistance - 11.5f : maxDistance;
        if (Vector3::Distance(t->Position(), targetPos) <= arrive) {
            SetCanBack(true);
            ActionState = CameraMoveState::CameraMoveState_None;
            // The offset must be taken before targetPos is refreshed. The flight aimed at the
            // target's old place, and in the other order the way the target drove meanwhile would
            // end up in the offset.
            carToCameraVec = targetPos - t->Position();
            if (target) targetPos = target->Position();
            LookAtTarget();
            engine::Log::Info("看向" + (target ? target->Owner()->Name() : std::string()));
            SetMapState(2);
        }
    }
}

engine::Routine CameraControl::WaitOneTime() {
    co_await engine::Seconds(1.0);
    SetMapState(0);
}

void CameraControl::SendControl(int id) {
    EBuriedPoint type;
    switch (id) {
        case 0: type = EBuriedPoint::Robot_Translation; break;
        case 1: type = EBuriedPoint::Robot_Enlarge; break;
        case 2: type = EBuriedPoint::Robot_Rotate; break;
        // An unknown id leaves here, before type could be read without a value.
        default: return;
    }
    DateProcess::SetBuriedPoint(type, "1", AllState::_coachID, engine::SystemInfo::deviceUniqueIdentifier(),
                                DateTime::UtcNow(), "1");
}

void CameraControl::CreateCube(const Vector3& vec) {
    engine::SceneObject* cube = engine::CreatePrimitive(engine::PrimitiveType::Cube);
    cube->SetName("HitPos");
    cube->GetTransform()->SetPosition(vec);
    if (auto* r = cube->GetComponent<engine::MeshRenderer>()) r->material()->SetColor(engine::Color(1, 0, 0, 1));
}
