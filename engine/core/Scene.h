#pragma once
// A loaded scene: owns its root objects (and through them every descendant).
// Scenes are owned by the loop's scene list; see SceneManager.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class SceneObject;

class Scene final : public Object {
public:
    explicit Scene(std::string name);
    ~Scene() override;

    bool IsLoaded() const { return loaded_; }
    int RootCount() const { return static_cast<int>(roots_.size()); }
    std::vector<SceneObject*> GetRootObjects() const;
    // New empty object at the root of this scene.
    SceneObject* CreateObject(std::string name = "New Object");
    // Root object by name, or a path "root/child/grandchild" (inactive included).
    SceneObject* Find(std::string_view path) const;

protected:
    void DestroyNow() override;

private:
    friend class SceneObject;
    friend class SceneManager;
    friend class Transform;
    friend class Loop;
    void DestroyAllObjects();
    std::vector<std::unique_ptr<SceneObject>> roots_;
    bool loaded_ = true;
};

}  // namespace engine
