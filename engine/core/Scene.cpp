/*
 * Root-level lookup, creation and teardown for one scene: creating goes on to SceneObject and
 * unloading to SceneManager, which calls back into DestroyAllObjects to empty the root list.
 */
#include "engine/core/Scene.h"

#include "engine/core/Loop.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace engine {

Scene::Scene(std::string name) { Object::SetName(std::move(name)); }
Scene::~Scene() = default;

std::vector<SceneObject*> Scene::GetRootObjects() const {
    std::vector<SceneObject*> out;
    out.reserve(roots_.size());
    for (auto& r : roots_) out.push_back(r.get());
    return out;
}

SceneObject* Scene::CreateObject(std::string name) { return SceneObject::Create(std::move(name), *this); }

SceneObject* Scene::Find(std::string_view path) const {
    auto slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (auto& r : roots_) {
        if (r->Name() != first) continue;
        if (slash == std::string_view::npos) return r.get();
        // For "a/b/c" the root "a" is asked for "b/c"; on a miss the loop goes on, so a second
        // root named "a" is tried too.
        if (Transform* t = r->GetTransform()->Find(path.substr(slash + 1))) return t->Owner();
    }
    return nullptr;
}

void Scene::DestroyAllObjects() {
    Loop* loop = Loop::CurrentOrNull();
    while (!roots_.empty()) {
        SceneObject* last = roots_.back().get();
        last->DestroyNow();
        // DestroyNow returns early for an object already being destroyed and leaves it listed;
        // without this the loop would never end.
        if (!roots_.empty() && roots_.back().get() == last) {
            auto stuck = std::move(roots_.back());
            roots_.pop_back();
            if (loop) loop->Bury(std::move(stuck));
        }
    }
}

void Scene::DestroyNow() { SceneManager::UnloadScene(this); }

}  // namespace engine
