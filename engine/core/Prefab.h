#pragma once
// Object trees as data, and copies of live trees.
//
// Object format (templates, scene descriptions):
//   {"name": "Car", "tag": "Player", "layer": 0, "active": true,
//    "transform": {"position": [0,0,0], "rotation": [0,90,0] (Euler) or [x,y,z,w], "scale": [1,1,1]},
//    "components": [{"type": "CarController", "enabled": true, "fields": {"speed": 3}}],
//    "children": [ <object> ... ]}
// Scene description: {"name": "Ground", "objects": [ <object> ... ]}.
// Component types are looked up in ComponentTypes; field values go through
// each component's Fields(FieldIo&). A type deriving from Transform (a rect
// transform) replaces the object's transform.
//
// Instantiate copies a tree (live object or template) with its components'
// fields; handles that point inside the copied tree are remapped to the copy,
// others keep pointing at the same object. The copy's root keeps the
// original's active flag (a copy of a hidden object is hidden) and is named
// "<name>(Clone)". Awake/OnEnable run once the whole copy is built and its
// fields are set.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

class Scene;
class SceneObject;
class Transform;
class Component;

class Prefab {
public:
    Prefab() = default;
    explicit Prefab(nlohmann::json description, std::string path = {})
        : data_(std::make_shared<const nlohmann::json>(std::move(description))), path_(std::move(path)) {}

    explicit operator bool() const { return data_ != nullptr; }
    const nlohmann::json& Json() const;
    const std::string& Path() const { return path_; }

    // Builds the object described by `description` (no "(Clone)" suffix).
    static SceneObject* Build(const nlohmann::json& description, Transform* parent = nullptr);
    static SceneObject* Build(const nlohmann::json& description, Scene& scene);
    // Builds every object of a scene description into `scene`.
    static void BuildScene(Scene& scene, const nlohmann::json& description);
    // Describes a live tree in the object format (references inside the tree
    // become {"$ref": path}; others cannot be described and become null).
    static nlohmann::json Describe(const SceneObject& root);

private:
    std::shared_ptr<const nlohmann::json> data_;
    std::string path_;
};

// Copies under `parent` keeping the original's local pose (nullptr: at the scene root).
SceneObject* Instantiate(const SceneObject* original, Transform* parent = nullptr);
// Copies and places the copy at a world position and rotation.
SceneObject* Instantiate(const SceneObject* original, const Vector3& position, const Quaternion& rotation,
                         Transform* parent = nullptr);
SceneObject* Instantiate(const Prefab& prefab, Transform* parent = nullptr);
SceneObject* Instantiate(const Prefab& prefab, const Vector3& position, const Quaternion& rotation,
                         Transform* parent = nullptr);
// Copies the original component's object; returns the matching component of the copy.
template <class T>
T* Instantiate(const T* original, Transform* parent = nullptr);

namespace detail {
Component* MatchingComponent(const SceneObject* originalRoot, const Component* original, SceneObject* copyRoot);
}

template <class T>
T* Instantiate(const T* original, Transform* parent) {
    if (!original) return nullptr;
    const SceneObject* from = static_cast<const Component*>(original)->Owner();
    SceneObject* copy = Instantiate(from, parent);
    return dynamic_cast<T*>(detail::MatchingComponent(from, original, copy));
}

}  // namespace engine
