#pragma once
// One package file of a group: read from <root>/ABResources/<name>, opened,
// and wrapped in an AssetLoader.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Prefab.h"
#include "engine/core/Routine.h"
#include "managers/AssetLoader.h"

namespace ABFw {

class SingleABLoader : public std::enable_shared_from_this<SingleABLoader> {
public:
    using LoadComplete = std::function<void(const std::string&)>;

    SingleABLoader(std::string abName, LoadComplete loadComplete);

    // Loading again closes the package opened before (its loaded assets stay
    // usable) and reads the file anew.
    engine::Routine LoadAssetBundle();

    template <class T = engine::Prefab>
    std::shared_ptr<T> LoadAsset(const std::string& assetName, bool isCache) {
        if (!_AssetLoader) {
            LogNoLoader();
            return nullptr;
        }
        return _AssetLoader->template LoadAsset<T>(assetName, isCache);
    }
    void UnLoadAsset(const void* asset);
    void Dispose();
    void DisposeAll();
    std::optional<std::vector<std::string>> RetriveAllAssetName();

    const std::string& ABName() const { return _ABName; }
    const std::string& ABDownLoadPath() const { return _ABDownLoadPath; }
    bool IsLoaded() const { return _AssetLoader != nullptr; }

private:
    static void LogNoLoader();

    std::unique_ptr<AssetLoader> _AssetLoader;
    LoadComplete _LoadCompleteHandler;
    std::string _ABName;
    std::string _ABDownLoadPath;
};

}  // namespace ABFw
