#pragma once
// Loads packaged resources by path, at once or from a routine on MonoManager.
// A template (a stored scene object) is handed out as a fresh copy; other
// assets as they are. Missing resources give null.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>

#include "engine/core/AsyncOperation.h"
#include "engine/core/Prefab.h"
#include "engine/core/Resources.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/packages/ContentPackage.h"
#include "foundation/Singleton.h"
#include "managers/MonoManager.h"

namespace qorvi::Manager {

class ResourceManager : public qorvi::Common::Singleton<ResourceManager> {
    friend class qorvi::Common::Singleton<ResourceManager>;

public:
    // SceneObject: a copy of the template at `path`; std::string: the text;
    // anything else through the resource loaders.
    template <class T>
    using Result = std::conditional_t<std::is_same_v<T, engine::SceneObject>, engine::SceneObject*, std::shared_ptr<T>>;

    template <class T>
    Result<T> Load(const std::string& path) {
        if constexpr (std::is_same_v<T, engine::SceneObject>) {
            engine::Prefab prefab = engine::Resources::LoadTemplate(path);
            return prefab ? engine::Instantiate(prefab) : nullptr;
        } else if constexpr (std::is_same_v<T, std::string>) {
            auto text = engine::Resources::LoadText(path);
            return text ? std::make_shared<std::string>(std::move(*text)) : nullptr;
        } else {
            return engine::Resources::Load<T>(path);
        }
    }

    template <class T>
    void LoadAsync(const std::string& path, std::function<void(Result<T>)> action) {
        MonoManager::Instance()->StartRoutine(RealLoadAsync<T>(path, std::move(action)));
    }

    // Resolves on a later frame than the request.
    template <class T>
    engine::Routine RealLoadAsync(std::string path, std::function<void(Result<T>)> action) {
        co_await engine::NextFrame();
        Result<T> loaded = Load<T>(path);
        if (action) action(loaded);
    }

    // Content packages are opened by the package loader, never here.
    std::shared_ptr<engine::ContentPackage> LoadAssetBundle(const std::string&) { return nullptr; }

private:
    ResourceManager() = default;

    std::shared_ptr<engine::ContentPackage> _assetBundle;
    std::map<std::string, std::shared_ptr<engine::AsyncOperation>> _dictAB;
    bool _lockAb = false;
};

}  // namespace qorvi::Manager
