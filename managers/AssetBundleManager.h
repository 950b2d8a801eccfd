#pragma once
// Content packages grouped by a scene name, read from "ABResources/" under
// the persistent (default) or packaged data folder. Routines run on
// MonoManager or on the caller's host; failures are logged and answered with
// null or no callback. Packages carry data only.
//
//   MonoManager::Instance()->StartRoutine(AssetBundleManager::GetInstance()->LoadAssetBundlePack(
//       "Exam", "exam.assetBundle", [](const std::string& ab) { ... }));
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Prefab.h"
#include "engine/core/Routine.h"
#include "managers/LoadResourcePath.h"
#include "managers/MultiABManager.h"

namespace ABFw {

class AssetBundleManager : public engine::Component {
public:
    using Loaded = std::function<void(const std::string&)>;
    using TemplateLoaded = std::function<void(std::shared_ptr<engine::Prefab>)>;

    static constexpr const char* UIBundleName = ".assetBundle";
    static inline LoadResourcePath loadResourcePath = LoadResourcePath::PersistentDataPath;
    static inline std::string ab_loadScene;

    static AssetBundleManager* GetInstance();

    engine::Routine LoadAssetBundlePack(std::string sceneName, std::string abName, Loaded loadAllComplete);
    template <class T = engine::Prefab>
    std::shared_ptr<T> LoadAsset(const std::string& sceneName, const std::string& abName,
                                 const std::string& assetName, bool isCache) {
        auto it = _DicAllScenes.find(sceneName);
        if (it == _DicAllScenes.end()) {
            engine::Log::Error("ABFw.AssetBundleManager/LoadAsset()/找不到场景名称，无法加载AssetBundle资源，请检查！sceneName = " +
                               sceneName);
            return nullptr;
        }
        return it->second->template LoadAsset<T>(abName, assetName, isCache);
    }
    void DisposeAllAsset(const std::string& sceneName);

    // The template "<name>.prefab" of the package "<name>.assetBundle".
    void LoadSingleBundleGameobject(const std::string& name, TemplateLoaded onPanelLoaded);
    // The template "<prefabName>.prefab" of the group's package "<name>.assetBundle".
    void LoadMutiBundleGameobject(const std::string& name, const std::string& prefabName, TemplateLoaded onPanelLoaded);
    void LoadSingleSceneFromBundle(const std::string& bundleName, Loaded sceneLoadCallback);
    void DisposeScene();
    // Opens a package from a full path or http(s) URL; it stays open and is
    // kept in no group. `commonCallback` gets the package's name.
    engine::Routine LoadCommonUIAssetBundle(std::string path, Loaded commonCallback);

    bool HasGroup(const std::string& sceneName) const { return _DicAllScenes.contains(sceneName); }
    std::shared_ptr<MultiABManager> Group(const std::string& sceneName) const;

    void OnDestroy() override;

private:
    static inline engine::Handle<AssetBundleManager> _Instance;
    std::map<std::string, std::shared_ptr<MultiABManager>> _DicAllScenes;
};

}  // namespace ABFw
