#pragma once
// Child lookups by "a/b/c" path under a panel root, held as weak handles:
// a missing root, path or component gives an empty handle.
#include <string>

#include "engine/core/SceneObject.h"

namespace panels {

inline engine::Handle<engine::SceneObject> ObjectAt(engine::SceneObject* root, const std::string& path) {
    if (!root) return {};
    engine::Transform* t = root->GetTransform()->Find(path);
    return t ? engine::Handle<engine::SceneObject>(t->Owner()) : engine::Handle<engine::SceneObject>{};
}

template <class T>
engine::Handle<T> ComponentAt(engine::SceneObject* root, const std::string& path) {
    engine::SceneObject* o = ObjectAt(root, path).Get();
    return o ? engine::Handle<T>(o->GetComponent<T>()) : engine::Handle<T>{};
}

}  // namespace panels
