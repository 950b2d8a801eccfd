/*
 * Keeps content packages in named groups and gets templates and scenes out of them.
 * LoadAssetBundlePack creates a group on first use and loads a package through it; the template
 * and scene loaders run it on MonoManager and do the rest of their work in its completion
 * callback. The map of groups is the shared state: a template request for a name already in it is
 * answered at once, without a routine. DisposeAllAsset takes a group out again, so the next
 * request for that name starts afresh.
 */
#include "managers/AssetBundleManager.h"

#include <filesystem>

#include "engine/app/Log.h"
#include "engine/core/SceneObject.h"
#include "managers/MonoManager.h"
#include "managers/PackageFetch.h"

namespace ABFw {
namespace {

// Drops the folders and the last extension: "ui/Exam.x" gives "Exam".
std::string Stem(const std::string& name) {
    std::filesystem::path p(name);
    return p.stem().string();
}

}  // namespace

AssetBundleManager* AssetBundleManager::GetInstance() {
    if (auto* live = _Instance.Get()) return live;
    // Reached on the first call and again whenever the handle no longer yields a component; the
    // new manager then starts with an empty map.
    auto* created = engine::SceneObject::Create("_AssetBundleManager")->AddComponent<AssetBundleManager>();
    _Instance = created;
    return created;
}

std::shared_ptr<MultiABManager> AssetBundleManager::Group(const std::string& sceneName) const {
    auto it = _DicAllScenes.find(sceneName);
    // A lookup with operator[] would insert a null group for an unknown name and make HasGroup
    // true for it.
    return it == _DicAllScenes.end() ? nullptr : it->second;
}

// The arguments are taken by value because the routine can still be suspended after the caller's
// own strings are gone. An empty name ends it after one frame without calling the callback.
engine::Routine AssetBundleManager::LoadAssetBundlePack(std::string sceneName, std::string abName,
                                                        Loaded loadAllComplete) {
    if (sceneName.empty() || abName.empty()) {
        engine::Log::Error("ABFw.AssetBundleManager/LoadAssetBundlePack()/sceneName or   is null，请检查");
        co_await engine::NextFrame();
        co_return;
    }
    std::shared_ptr<MultiABManager> group = Group(sceneName);
    if (!group) {
        // The callback is handed over only when this call creates the group. The group enters the
        // map before its load is awaited, so HasGroup tells that a group exists, not that its
        // package has arrived.
        group = std::make_shared<MultiABManager>(sceneName, abName, std::move(loadAllComplete));
        _DicAllScenes[sceneName] = group;
    }
    engine::Routine load = group->LoadAssetBundle(abName);
    co_await load;
}

void AssetBundleManager::DisposeAllAsset(const std::string& sceneName) {
    auto it = _DicAllScenes.find(sceneName);
    if (it == _DicAllScenes.end()) return;
    // The copy keeps the group alive past the erase, which invalidates the iterator and may drop
    // the last other reference. An unknown name is ignored.
    auto group = it->second;
    _DicAllScenes.erase(it);
    group->DisposeAllAsset();
}

void AssetBundleManager::LoadSingleBundleGameobject(const std::string& name, TemplateLoaded onPanelLoaded) {
    std::string abName = name + UIBundleName;
    if (HasGroup(name)) {
        auto prefab = LoadAsset<engine::Prefab>(name, abName, name + ".prefab", false);
        if (onPanelLoaded) onPanelLoaded(prefab);
        return;
    }
    // The load can finish after this component is destroyed, so the callback holds a weak
    // reference and gives up quietly when it is gone; onPanelLoaded is then not called.
    qorvi::Manager::MonoManager::Instance()->StartRoutine(LoadAssetBundlePack(
        name, abName, [self = engine::Weak(this), name, onPanelLoaded](const std::string& ab) {
            engine::Log::Info(ab + " Has loaded");
            auto* manager = self.Get();
            if (!manager) return;
            auto prefab = manager->LoadAsset<engine::Prefab>(name, ab, Stem(name) + ".prefab", false);
            if (onPanelLoaded) onPanelLoaded(prefab);
        }));
}

void AssetBundleManager::LoadMutiBundleGameobject(const std::string& name, const std::string& prefabName,
                                                  TemplateLoaded onPanelLoaded) {
    // Both the first and later uses take the template from the group's own
    // package "<name>.assetBundle".
    std::string abName = name + UIBundleName;
    if (HasGroup(name)) {
        auto prefab = LoadAsset<engine::Prefab>(name, abName, prefabName + ".prefab", false);
        if (onPanelLoaded) onPanelLoaded(prefab);
        return;
    }
    qorvi::Manager::MonoManager::Instance()->StartRoutine(LoadAssetBundlePack(
        name, abName, [self = engine::Weak(this), name, prefabName, onPanelLoaded](const std::string& ab) {
            engine::Log::Info(ab + " Has loaded");
            auto* manager = self.Get();
            if (!manager) return;
            auto prefab = manager->LoadAsset<engine::Prefab>(name, ab, prefabName + ".prefab", false);
            if (onPanelLoaded) onPanelLoaded(prefab);
        }));
}

void AssetBundleManager::LoadSingleSceneFromBundle(const std::string& bundleName, Loaded sceneLoadCallback) {
    qorvi::Manager::MonoManager::Instance()->StartRoutine(LoadAssetBundlePack(
        bundleName, bundleName + UIBundleName, [bundleName, sceneLoadCallback](const std::string& ab) {
            engine::Log::Info(ab + " Has loaded");
            ab_loadScene = bundleName;
            if (sceneLoadCallback) sceneLoadCallback(bundleName);
        }));
}

void AssetBundleManager::DisposeScene() {
    // The name is cleared afterwards because the call receives it by reference. A second call
    // finds no group, since LoadAssetBundlePack never registers an empty name.
    DisposeAllAsset(ab_loadScene);
    ab_loadScene.clear();
}

engine::Routine AssetBundleManager::LoadCommonUIAssetBundle(std::string path, Loaded commonCallback) {
    auto result = std::make_shared<PackageFetch::Result>();
    engine::Routine fetch = PackageFetch::Open(path, result);
    co_await fetch;
    // The result is filled in by the fetch and means something only after the await. Either
    // failure is logged and ends the routine without the callback.
    if (result->fetchFailed) {
        engine::Log::Error(result->error);
        co_return;
    }
    if (!result->package) {
        engine::Log::Error("ABFw.AssetBundleManager/ LoadCommonUIAssetBundle()/WWW 下载出错，请检查，AssetBundle Path = " +
                           path + "; 错误信息：" + result->error);
        co_return;
    }
    if (commonCallback) commonCallback(result->package->name());
}

void AssetBundleManager::OnDestroy() {
    for (auto& entry : _DicAllScenes) entry.second->DisposeAllAsset();
}

}  // namespace ABFw
