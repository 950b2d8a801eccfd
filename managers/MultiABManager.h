/*
 * Holds the loaders of a group in a map by package name and reaches assets through them.
 * LoadAssetBundle fills the map and LoadAsset looks there, so a package has to be requested before
 * its assets can be found.
 */
#pragma once
// The packages of one scene name, one loader per package file. Only the
// package the group was made with reports its completion to the handler.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/app/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Routine.h"
#include "managers/SingleABLoader.h"

namespace ABFw {

class MultiABManager : public std::enable_shared_from_this<MultiABManager> {
public:
    using LoadAllComplete = std::function<void(const std::string&)>;

    MultiABManager(std::string sceneName, std::string abName, LoadAllComplete loadAllABPackCompleteHandle);

    engine::Routine LoadAssetBundle(std::string abName);
    void CompleteLoadAB(const std::string& abName);

    // Asks the loader stored under the name; a name without one is logged and gives null. T is
    // passed on to the loader.
    template <class T = engine::Prefab>
    std::shared_ptr<T> LoadAsset(const std::string& abName, const std::string& assetName, bool isCache) {
        for (auto& [name, loader] : _DicSingleABLoaderCache)
            if (name == abName) return loader->template LoadAsset<T>(assetName, isCache);
        engine::Log::Error("ABFw.MultiABManager/LoadAsset()/找不到AssetBundle包，无法加载资源，请检查！abName = " + abName +
                           ", assetName = " + assetName);
        return nullptr;
    }
    void DisposeAllAsset();

    // Null when no loader was made for the name, or after DisposeAllAsset.
    std::shared_ptr<SingleABLoader> Loader(const std::string& abName) const;
    const std::string& CurrentABName() const { return _CurrentABName; }

private:
    // The loader made last; the map shares its ownership.
    std::shared_ptr<SingleABLoader> _CurrentSingleABLoader;
    std::map<std::string, std::shared_ptr<SingleABLoader>> _DicSingleABLoaderCache;
    std::string _CurrentSceneName;
    std::string _CurrentABName;
    LoadAllComplete _LoadAllABPackageCompleteHandler;
};

}  // namespace ABFw
