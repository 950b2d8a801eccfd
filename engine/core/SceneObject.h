#pragma once
// An object in a scene: name, tag, layer, active flag, a Transform, ordered
// children and components. Its scene (or parent) owns it; hold a
// Handle<SceneObject> anywhere else.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ComponentTypes.h"
#include "engine/core/Object.h"

namespace engine {

class Scene;
class Transform;

class SceneObject final : public Object {
public:
    // Creates an object in the active scene, or under `parent` when given.
    static SceneObject* Create(std::string name = "New Object", Transform* parent = nullptr);
    // Creates an object at the root of `scene`.
    static SceneObject* Create(std::string name, Scene& scene);
    ~SceneObject() override;

    Scene* GetScene() const { return scene_; }
    Transform* GetTransform() const { return transform_; }

    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int Layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    // Own flag, and whether it and all its ancestors are active.
    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    // Hierarchy (also reachable through the Transform).
    SceneObject* Parent() const { return parent_; }
    int ChildCount() const { return static_cast<int>(children_.size()); }
    SceneObject* Child(int index) const;
    std::vector<SceneObject*> Children() const;
    // Depth-first search of descendants (not itself) by name.
    SceneObject* FindDescendant(std::string_view name, bool includeInactive = true) const;

    // Components.
    template <class T, class... Args> T* AddComponent(Args&&... args);
    // By registered type name; nullptr (logged) when unknown.
    Component* AddComponent(std::string_view typeName);
    template <class T> T* GetComponent() const;
    Component* GetComponent(std::string_view typeName) const;
    template <class T> T* GetOrAddComponent();
    Component* GetOrAddComponent(std::string_view typeName);
    template <class T> std::vector<T*> GetComponents() const;
    std::vector<Component*> GetComponents() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;

    // Finds among all loaded scenes. `name` may be a path "a/b/c" from a root
    // object. Active objects only unless includeInactive.
    static SceneObject* Find(std::string_view name, bool includeInactive = false);
    static SceneObject* FindWithTag(std::string_view tag, bool includeInactive = false);
    static std::vector<SceneObject*> FindObjectsWithTag(std::string_view tag, bool includeInactive = false);

    // Calls fn(Component*) for each of its components (in order, destroyed ones left out)
    // without building a list.
    template <class F>
    void ForEachComponent(F&& fn) const {
        for (std::size_t i = 0; i < components_.size(); ++i)
            if (Component* c = components_[i].get(); c && !c->destroying_) fn(c);
    }

    // Changes whenever an object or a component is added to, removed from or
    // moved within any scene: caches of scene order compare it.
    static std::uint64_t StructureVersion();

    // Visits this object and its descendants depth-first, parents first;
    // return false from `fn` to stop. Inactive subtrees are skipped unless includeInactive.
    bool Visit(const std::function<bool(SceneObject*)>& fn, bool includeInactive = true);

    // Internal: use Create().
    SceneObject(std::string name, Scene* scene);

protected:
    void DestroyNow() override;

private:
    friend class Transform;
    friend class Scene;
    friend class Loop;
    friend class Component;
    friend class SceneManager;
    friend class PrefabBuilder;
    // Placed under `parent` (or at the root of `scene`) with its own flag off,
    // so nothing in it wakes until the builder switches it on.
    static SceneObject* CreateDormant(std::string name, SceneObject* parent, Scene* scene);
    Component* Attach(std::unique_ptr<Component> component);
    Transform* ReplaceTransform(std::unique_ptr<Transform> transform);
    void PropagateActive(bool nowActive);
    // Brings the kept "active in hierarchy" flag of it and its subtree up to date
    // after its own flag or its parent changed.
    void RefreshActiveInHierarchy();
    void SetSceneRecursive(Scene* scene);
    std::unique_ptr<SceneObject> DetachFromOwner();
    void AttachTo(SceneObject* parent, Scene* scene, std::unique_ptr<SceneObject> self, int index = -1);
    static void StructureChanged();

    Scene* scene_ = nullptr;
    SceneObject* parent_ = nullptr;
    Transform* transform_ = nullptr;  // components_[0]
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;  // activeSelf_ of it and every ancestor, kept
    bool destroying_ = false;
    std::vector<std::unique_ptr<SceneObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

// Finds components among all loaded scenes (objects active in hierarchy only
// unless includeInactive).
std::vector<Component*> FindComponents(const std::function<bool(Component*)>& match, bool includeInactive, bool firstOnly);
namespace detail {
// A Component* converts to T* with static_cast (T derives from Component, not virtually).
// ComponentAs<T>(c) is dynamic_cast<T*>(c) (nullptr stays nullptr), by class for those.
template <class T>
concept StaticComponent = std::is_base_of_v<Component, T> && requires(Component* c) { static_cast<T*>(c); };

template <class T>
T* ComponentAs(Component* c) {
    if constexpr (StaticComponent<T>) {
        return c && c->Class().template Is<T>(c) ? static_cast<T*>(c) : nullptr;
    } else {
        return dynamic_cast<T*>(c);
    }
}
}  // namespace detail

// Whole-scene searches: for tools and start-up, not for per-frame work.
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
    auto v = FindComponents([](Component* c) { return detail::ComponentAs<T>(c) != nullptr; }, includeInactive, true);
    return v.empty() ? nullptr : detail::ComponentAs<T>(v.front());
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    for (auto* c : FindComponents([](Component* c) { return detail::ComponentAs<T>(c) != nullptr; }, includeInactive, false))
        out.push_back(detail::ComponentAs<T>(c));
    return out;
}
Component* FindObjectOfType(std::string_view typeName, bool includeInactive = false);

}  // namespace engine

#include "engine/core/Transform.h"

namespace engine {

template <class T, class... Args>
T* SceneObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from engine::Component");
    if constexpr (sizeof...(Args) == 0) ComponentTypes::Remember<T>();
    ComponentClass::Of<T>();  // its hooks, before the loop lists it
    auto made = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = made.get();
    if constexpr (std::is_base_of_v<Transform, T>) {
        ReplaceTransform(std::move(made));
    } else {
        Attach(std::move(made));
    }
    return raw;
}

template <class T>
T* SceneObject::GetComponent() const {
    for (auto& c : components_)
        if (!c->destroying_)
            if (auto* t = detail::ComponentAs<T>(c.get())) return t;
    return nullptr;
}

template <class T>
T* SceneObject::GetOrAddComponent() {
    if (auto* t = GetComponent<T>()) return t;
    return AddComponent<T>();
}

template <class T>
std::vector<T*> SceneObject::GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (!c->destroying_)
            if (auto* t = detail::ComponentAs<T>(c.get())) out.push_back(t);
    return out;
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    T* found = nullptr;
    const_cast<SceneObject*>(this)->Visit(
        [&](SceneObject* o) {
            if (!includeInactive && !o->ActiveInHierarchy()) return true;
            found = o->GetComponent<T>();
            return found == nullptr;
        },
        includeInactive);
    return found;
}

template <class T>
std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    const_cast<SceneObject*>(this)->Visit(
        [&](SceneObject* o) {
            if (!includeInactive && !o->ActiveInHierarchy()) return true;
            for (auto* t : o->GetComponents<T>()) out.push_back(t);
            return true;
        },
        includeInactive);
    return out;
}

template <class T>
T* SceneObject::GetComponentInParent() const {
    for (auto* o = this; o; o = o->parent_)
        if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
}

template <class T> T* Component::GetComponent() const { return owner_ ? owner_->GetComponent<T>() : nullptr; }
template <class T> T* Component::GetComponentInChildren(bool includeInactive) const {
    return owner_ ? owner_->GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <class T> T* Component::GetComponentInParent() const {
    return owner_ ? owner_->GetComponentInParent<T>() : nullptr;
}
template <class T> std::vector<T*> Component::GetComponents() const {
    return owner_ ? owner_->GetComponents<T>() : std::vector<T*>{};
}

}  // namespace engine
