/*
 * Creates package loaders on demand, runs them and passes on the completion that matters.
 * LoadAssetBundle finds or makes the loader, whose callback comes back through CompleteLoadAB,
 * which compares the name with the group's own. DisposeAllAsset ends the group's use: it clears
 * that name and the handler too.
 */
#include "managers/MultiABManager.h"

namespace ABFw {

MultiABManager::MultiABManager(std::string sceneName, std::string abName, LoadAllComplete loadAllABPackCompleteHandle)
    : _CurrentSceneName(std::move(sceneName)),
      _CurrentABName(std::move(abName)),
      _LoadAllABPackageCompleteHandler(std::move(loadAllABPackCompleteHandle)) {}

engine::Routine MultiABManager::LoadAssetBundle(std::string abName) {
    // Keeps the group alive while the routine waits. The group must already be owned by a
    // shared_ptr, or this throws std::bad_weak_ptr.
    auto self = shared_from_this();
    std::shared_ptr<SingleABLoader> loader = Loader(abName);
    if (!loader) {
        // The group owns the loader and the loader may keep this callback; a strong pointer here
        // could form a cycle that frees neither.
        std::weak_ptr<MultiABManager> weak = self;
        loader = std::make_shared<SingleABLoader>(abName, [weak](const std::string& name) {
            if (auto group = weak.lock()) group->CompleteLoadAB(name);
        });
        _CurrentSingleABLoader = loader;
        _DicSingleABLoaderCache[abName] = loader;
    }
    engine::Routine load = loader->LoadAssetBundle();
    co_await load;
}

void MultiABManager::CompleteLoadAB(const std::string& abName) {
    engine::Log::Info("ABFw.MultiABManager/CompleteLoadAB()/ 当前完成 AssetBundle 加载的包的包名为 ：" + abName);
    if (abName == _CurrentABName && _LoadAllABPackageCompleteHandler) _LoadAllABPackageCompleteHandler(abName);
}

std::shared_ptr<SingleABLoader> MultiABManager::Loader(const std::string& abName) const {
    auto it = _DicSingleABLoaderCache.find(abName);
    return it == _DicSingleABLoaderCache.end() ? nullptr : it->second;
}

void MultiABManager::DisposeAllAsset() {
    for (auto& entry : _DicSingleABLoaderCache)
        if (entry.second->IsLoaded()) entry.second->DisposeAll();
    _DicSingleABLoaderCache = {};
    _CurrentSingleABLoader.reset();
    _CurrentABName.clear();
    _CurrentSceneName.clear();
    _LoadAllABPackageCompleteHandler = nullptr;
}

}  // namespace ABFw
