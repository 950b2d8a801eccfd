/*
 * Scene helpers: child search, camera raycasts, duration text, loading of UI assets, and tweened
 * moves and rotations. The raycasts start at the main camera, and a scene without one throws. The
 * combined movers build on MoveModel and RotateModel, which start tweens on unscaled time and
 * return at once. Completion is therefore reported through the callback, not by the return.
 */
#include "foundation/Utils.h"

#include <cmath>
#include <stdexcept>

#include "engine/core/Prefab.h"
#include "engine/core/Resources.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"

namespace {

engine::Camera* MainCamera() {
    engine::Camera* cam = engine::Camera::main();
    if (!cam) throw std::runtime_error("Utils: the scene has no main camera");
    return cam;
}

engine::Vector3 FromCamera(const engine::Vector3& point) {
    return point - MainCamera()->GetTransform()->Position();
}

// Gives the movers an exception for a null or dead object before a tween is created on it.
engine::Transform* Present(engine::SceneObject* go) {
    if (!go || !go->IsAlive()) throw std::invalid_argument("Utils: no object");
    return go->GetTransform();
}

}  // namespace

engine::Transform* Utils::FindDeepChild(engine::SceneObject* go, std::string_view childName) {
    // A null object counts as not found here, unlike in the movers, which throw.
    if (!go) return nullptr;
    engine::Transform* t = go->GetTransform();
    // The direct search at this level wins over deeper matches; then each child's subtree is
    // searched in turn, depth first.
    if (engine::Transform* direct = t->Find(childName)) return direct;
    for (int i = 0; i < t->ChildCount(); ++i)
        if (engine::Transform* found = FindDeepChild(t->GetChild(i)->Owner(), childName)) return found;
    return nullptr;
}

float Utils::AngleSigned(const engine::Vector3& from, const engine::Vector3& to, const engine::Vector3& n) {
    using engine::Vector3;
    // For a unit n perpendicular to both vectors, the arguments are sine and cosine scaled by the
    // same lengths, so from and to need no normalising. From (1,0,0) to (0,1,0) about (0,0,1) is
    // atan2(1, 0), or 90 degrees; swapping them gives -90. The factor turns radians into degrees.
    return std::atan2(Vector3::Dot(n, Vector3::Cross(from, to)), Vector3::Dot(from, to)) * 57.29578f;
}

bool Utils::GetBodyPointNormal(const engine::Vector3& point, engine::Vector3& normal) {
    const engine::Vector3 origin = MainCamera()->GetTransform()->Position();
    engine::RaycastHit hit;
    // The point only sets the direction. The ray has no length limit, so the normal belongs to
    // whatever it hits, in front of the point or beyond it.
    if (engine::Physics::Raycast(origin, point - origin, hit, engine::Mathf::Infinity, engine::Physics::AllLayers)) {
        normal = hit.normal;
        return true;
    }
    normal = engine::Vector3(0, 0, 0);
    return false;
}

bool Utils::IsInMarkArea(const engine::Vector3& point, std::string_view layerName) {
    const engine::Vector3 origin = MainCamera()->GetTransform()->Position();
    const int layer = engine::LayerMask::NameToLayer(layerName);
    // The shift count is taken modulo 32, so index -1 selects layer 31.
    const int mask = static_cast<int>(1u << (static_cast<unsigned>(layer) & 31u));
    engine::RaycastHit hit;
    // The mask holds a single layer, so colliders on other layers do not block the ray. The reach
    // is 1000 units, whatever the distance to the point.
    return engine::Physics::Raycast(origin, FromCamera(point), hit, 1000.0f, mask);
}

std::string Utils::GetTimeStr(int useTime) {
    const int hours = useTime / 3600;
    // Whole minutes less those already shown as hours: 3725 gives 62 - 60 = 2 and the text
    // "1时2分5秒". Zero minutes are left out, so 3605 reads "1时5秒", while seconds are always written.
    const int minutes = useTime / 60 - hours * 60;
    const int seconds = useTime % 60;
    std::string text;
    if (useTime >= 3600) text += std::to_string(hours) + "时";
    if (minutes > 0) text += std::to_string(minutes) + "分";
    return text + std::to_string(seconds) + "秒";
}

engine::SceneObject* Utils::LoadPrefabUI(std::string_view name) {
    const std::string path = "Prefabs/UI/" + std::string(name);
    // Tested before loading so that an unknown name yields nullptr.
    if (!engine::Resources::Exists(path)) return nullptr;
    const engine::Prefab prefab = engine::Resources::LoadTemplate(path);
    return prefab ? engine::Instantiate(prefab) : nullptr;
}

std::shared_ptr<engine::Sprite> Utils::LoadSprite(std::string_view name) {
    return engine::Resources::Load<engine::Sprite>("Sprite/UI/" + std::string(name));
}

void Utils::MoveModel(engine::SceneObject* go, const engine::Vector3& target, float pTime, Callback callback,
                      bool isWorld, engine::Ease moveStyle) {
    engine::Transform* t = Present(go);
    engine::TweenRef tween = isWorld ? engine::Tweens::Move(t, target, pTime) : engine::Tweens::LocalMove(t, target, pTime);
    // Unscaled time keeps the tween running while the game clock is slowed or stopped.
    tween.SetEase(moveStyle).SetUpdate(engine::TimeKind::Unscaled);
    if (callback) tween.OnComplete(std::move(callback));
}

void Utils::RotateModel(engine::SceneObject* go, const engine::Vector3& targetEuler, float pTime, Callback callback,
                        bool isWorld, engine::RotateMode /*mode*/) {
    engine::Transform* t = Present(go);
    const engine::Quaternion end = engine::Quaternion::Euler(targetEuler);
    engine::TweenRef tween;
    if (isWorld) {
        tween = engine::Tweens::RotateQuaternion(t, end, pTime);
    } else {
        // The tween outlives this call, so its lambdas hold a handle instead of the raw pointer.
        // If the transform is destroyed midway, reading gives identity and writing does nothing.
        engine::Handle<engine::Transform> h = t;
        tween = engine::Tweens::To<engine::Quaternion>(
            [h] { return h ? h->LocalRotation() : engine::Quaternion::Identity(); },
            [h](const engine::Quaternion& q) { if (auto* x = h.Get()) x->SetLocalRotation(q); }, end, pTime, t);
    }
    tween.SetUpdate(engine::TimeKind::Unscaled);
    if (callback) tween.OnComplete(std::move(callback));
}

void Utils::MoveAndRotateTo(engine::SceneObject* go, const engine::Vector3& target, const engine::Vector3& targetEuler,
                            float pTime, Callback callback, bool isWorld, engine::Ease moveStyle) {
    // Only the move receives the callback; passing it to both tweens would run it twice. The
    // easing likewise shapes the move alone.
    MoveModel(go, target, pTime, std::move(callback), isWorld, moveStyle);
    RotateModel(go, targetEuler, pTime, nullptr, isWorld);
}

void Utils::CameraPath(const engine::Vector3& target, const engine::Vector3& targetEuler, float pTime,
                       Callback callback, bool isWorld, engine::Ease moveStyle) {
    engine::SceneObject* cam = MainCamera()->Owner();
    // A zero duration skips the tweens and places the camera at once.
    if (pTime != 0) {
        MoveModel(cam, target, pTime, std::move(callback), isWorld, moveStyle);
        RotateModel(cam, targetEuler, pTime, nullptr, isWorld);
        return;
    }
    engine::Transform* t = cam->GetTransform();
    if (isWorld) {
        t->SetPosition(target);
        t->SetRotation(engine::Quaternion::Euler(targetEuler));
    } else {
        t->SetLocalPosition(target);
        t->SetLocalRotation(engine::Quaternion::Euler(targetEuler));
    }
    // On this path the callback runs before CameraPath returns, so callers must be ready for it by
    // then.
    if (callback) callback();
}
