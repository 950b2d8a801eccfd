#pragma once
// Scene conveniences: named descendants at any depth, components up the
// parent chain, enumeration name tables, signed angles, rays from the main
// camera, durations in Chinese units, UI templates and sprites from the
// packaged resources, and moves and turns through the tweens on unscaled
// time (a paused or slowed game clock does not stop them). Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Vector3.h"
#include "engine/render/Sprite.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tweens.h"
#include "foundation/Reflection.h"

class Utils : public engine::Component {
public:
    using Callback = std::function<void()>;

    // Kept for callers; they write nothing.
    template <class T>
    static void Log(const T&) {}
    template <class T>
    static void LogError(const T&) {}
    template <class T>
    static void LogWarning(const T&) {}

    // The path search under `go` ("name" or "a/b"), else depth first over the
    // children in sibling order; `go` itself is never the answer.
    static engine::Transform* FindDeepChild(engine::SceneObject* go, std::string_view childName);
    template <class T>
    static T* FindDeepChild(engine::SceneObject* go, std::string_view childName) {
        engine::Transform* t = FindDeepChild(go, childName);
        return t ? t->Owner()->GetComponent<T>() : nullptr;
    }
    // T on `go` or its nearest ancestor that has one.
    template <class T>
    static T* FindInParents(engine::SceneObject* go) {
        return go && go->IsAlive() ? go->GetComponentInParent<T>() : nullptr;
    }

    template <refl::Enum T>
    static std::map<std::string, T> GetEnumStringToType() {
        std::map<std::string, T> out;
        for (const auto& m : refl::EnumOf<T>().members) out[std::string(m.name)] = m.value;
        return out;
    }

    // Degrees between `from` and `to`, -180..180, signed by n · (from × to).
    static float AngleSigned(const engine::Vector3& from, const engine::Vector3& to, const engine::Vector3& n);

    // A ray from the main camera towards `point`, unlimited, all layers. The
    // scene must have a main camera (std::runtime_error otherwise).
    static bool GetBodyPointNormal(const engine::Vector3& point, engine::Vector3& normal);
    // The same ray, 1000 long, against the one layer named (an unknown name
    // is index -1, whose mask selects layer 31).
    static bool IsInMarkArea(const engine::Vector3& point, std::string_view layerName = "TagMark");

    // "1时5秒", "1分5秒", "0秒".
    static std::string GetTimeStr(int useTime);

    // A new instance of the template "Prefabs/UI/<name>", or null (no log) when none is stored.
    static engine::SceneObject* LoadPrefabUI(std::string_view name);
    // The sprite "Sprite/UI/<name>", or null.
    static std::shared_ptr<engine::Sprite> LoadSprite(std::string_view name);

    static void MoveModel(engine::SceneObject* go, const engine::Vector3& target, float pTime, Callback callback,
                          bool isWorld, engine::Ease moveStyle);
    // By the short way between the orientations, default ease; `mode` has no effect.
    static void RotateModel(engine::SceneObject* go, const engine::Vector3& targetEuler, float pTime, Callback callback,
                            bool isWorld, engine::RotateMode mode = engine::RotateMode::Fast);
    static void MoveAndRotateTo(engine::SceneObject* go, const engine::Vector3& target,
                                const engine::Vector3& targetEuler, float pTime, Callback callback, bool isWorld,
                                engine::Ease moveStyle);
    // On the main camera; pTime 0 places it at once.
    static void CameraPath(const engine::Vector3& target, const engine::Vector3& targetEuler, float pTime,
                           Callback callback, bool isWorld, engine::Ease moveStyle);
};
