#pragma once
// Loads assets out of one open content package and, on request, keeps them by name.
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/app/Log.h"
#include "engine/core/Prefab.h"
#include "engine/packages/ContentPackage.h"

namespace ABFw {

class AssetLoader {
public:
    explicit AssetLoader(std::shared_ptr<engine::ContentPackage> abObj);

    template <class T = engine::Prefab>
    std::shared_ptr<T> LoadAsset(const std::string& assetName, bool isCache) {
        return LoadResource<T>(assetName, isCache);
    }

    // A cached name gives the cached asset (null when it is of another type).
    template <class T>
    std::shared_ptr<T> LoadResource(const std::string& assetName, bool isCache) {
        if (auto it = _Ht.find(assetName); it != _Ht.end())
            return it->second.type == std::type_index(typeid(T)) ? std::static_pointer_cast<T>(it->second.asset)
                                                                   : nullptr;
        std::shared_ptr<T> asset = _CurrentAssetBundle ? _CurrentAssetBundle->LoadAsset<T>(assetName) : nullptr;
        if (!asset) {
            engine::Log::Error("ABFw.AssetLoader/LoadResource<T>()/ 加载资源为空，请检查 参数 assetName = " + assetName);
            return nullptr;
        }
        if (isCache) _Ht.insert_or_assign(assetName, Cached{std::type_index(typeid(T)), asset});
        return asset;
    }

    bool UnLoadAsset(const void* asset);
    // Closes the package; assets already loaded stay usable.
    void Dispose();
    // Closes the package and destroys what was loaded from it.
    void DisposeAll();
    std::vector<std::string> RetriveAllAssetName() const;

    const std::shared_ptr<engine::ContentPackage>& CurrentAssetBundle() const { return _CurrentAssetBundle; }

private:
    struct Cached {
        std::type_index type;
        std::shared_ptr<void> asset;
    };
    std::shared_ptr<engine::ContentPackage> _CurrentAssetBundle;
    std::map<std::string, Cached> _Ht;
};

}  // namespace ABFw
