#pragma once
// The map's main camera: flights between an area's overview and one car,
// and touch control at rest (one finger orbits, two fingers pan on the big
// map and zoom), following the selected car on the small map. Finished
// gestures go to the host as usage events. Main thread only.
#include <array>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Transform.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "livemap/CameraMoveState.h"

namespace engine {
class Camera;
}

class CameraControl : public engine::Component {
public:
    static constexpr float MOVE_CHANGE = 10.0f;
    static constexpr float ROTATE_CHANGE = 10.0f;

    // Zoom limits (camera to target); maxDistance is also the overview's height.
    float maxDistance = 20;
    float minDistance = 10;
    // Set by each flight: 1 an approach, 5000 a jump.
    float fMoveSpeed = 0;
    engine::Vector3 targetPos;
    engine::Handle<engine::Transform> targetObject;
    CameraMoveState ActionState = CameraMoveState::CameraMoveState_None;
    engine::Vector3 beginChangeVec;
    engine::Vector3 changeVector;
    engine::Vector2 beginpos0;
    engine::Vector2 beginpos1;
    engine::Vector3 changeScale;
    int scaleDir = 0;
    // Child "child" that looks at targetPos; its forward is the zoom direction.
    engine::Handle<engine::Transform> LookatPos;
    engine::Vector2 change0;
    engine::Vector2 change1;
    engine::Vector2 changeMove;
    bool isMove = false;
    bool isScale = false;
    bool isRotate = false;
    // targetPos minus the camera position, kept to follow a moving target.
    engine::Vector3 carToCameraVec;
    // Euler angles of the overview.
    engine::Vector3 targetVec{88, 90, 0};
    bool pingyi = false;
    bool suofang = false;
    engine::Handle<engine::Camera> ca;
    // Pitch below which the camera no longer tilts towards the horizon.
    float minX = 20;
    // Moved by hand since the last flight started.
    bool isOwnMove = false;

    // Pan range: maximum x, minimum x, maximum z, minimum z.
    static inline std::array<float, 4> _mapRange{};

    void Init();
    void SetLookat();
    void StartMoveTarget(CameraMoveState state, bool isCountSpeed);
    // Only while flying to a car.
    void SetTargetObj(engine::Transform* tr);
    void SettargetVec(const engine::Vector3& v) { targetVec = v; }
    void SetRect(float w);
    // New pan limits around the current area's model, for every area.
    void SetMapRange(float x, float y);
    void UpdateRotate(float x, float y);
    void UpdateMove(float x, float y);
    void UpdateScale(float scaleSpeed);
    // 0 pan, 1 zoom, 2 orbit; anything else sends nothing.
    void SendControl(int id);
    void CreateCube(const engine::Vector3& vec);

    void Fields(engine::FieldIo& io) override;

protected:
    void Start() override;
    void Update() override;

private:
    void FlightStep();
    void OneFinger();
    void TwoFingers();
    void LookAtTarget();
    engine::Routine WaitOneTime();
};
