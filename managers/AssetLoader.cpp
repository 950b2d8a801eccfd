/*
 * Wraps one content package and a by-name cache of its assets; a null package is tolerated, and
 * lookups then come back empty.
 */
#include "managers/AssetLoader.h"

namespace ABFw {

AssetLoader::AssetLoader(std::shared_ptr<engine::ContentPackage> abObj) : _CurrentAssetBundle(std::move(abObj)) {
    if (!_CurrentAssetBundle) engine::Log::Info("ABFw.AssetLoader /构造函数 AssetLoader() 参数为空，请检查");
}

bool AssetLoader::UnLoadAsset(const void* asset) {
    if (!asset) {
        engine::Log::Error("ABFw.AssetLoader/UnLoadAsset()/参数 asset is null,请检查");
        return false;
    }
    // Matches by address, so the asset goes from the cache under each name it was kept by, and a
    // later load asks the package again.
    std::erase_if(_Ht, [asset](const auto& entry) { return entry.second.asset.get() == asset; });
    if (_CurrentAssetBundle) _CurrentAssetBundle->UnloadAsset(asset);
    return true;
}

void AssetLoader::Dispose() {
    // The cache is left alone, so LoadResource can still answer cached names afterwards.
    if (_CurrentAssetBundle) _CurrentAssetBundle->Unload(false);
}

void AssetLoader::DisposeAll() {
    _Ht.clear();
    if (_CurrentAssetBundle) _CurrentAssetBundle->Unload(true);
}

std::vector<std::string> AssetLoader::RetriveAllAssetName() const {
    return _CurrentAssetBundle ? _CurrentAssetBundle->GetAllAssetNames() : std::vector<std::string>{};
}

}  // namespace ABFw
