/*
 * Ties one package name to a path, fetches the package in a routine and keeps the resulting
 * AssetLoader. The other methods forward to that loader, and while there is none they log and
 * return. It is absent before the first load, during a load, after a failed one and after either
 * dispose call.
 */
#include "managers/SingleABLoader.h"

#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "managers/AssetBundleManager.h"
#include "managers/PackageFetch.h"

namespace ABFw {

// The path is fixed here, so a later change of loadResourcePath does not affect this loader. With
// root "/data" and name "ui" it is "/data/ABResources/ui". An empty root leaves the path empty.
SingleABLoader::SingleABLoader(std::string abName, LoadComplete loadComplete)
    : _LoadCompleteHandler(std::move(loadComplete)), _ABName(std::move(abName)) {
    std::string root;
    switch (AssetBundleManager::loadResourcePath) {
        case LoadResourcePath::None:
        case LoadResourcePath::PersistentDataPath: root = engine::Application::persistentDataPath(); break;
        case LoadResourcePath::StreamingAssets: root = engine::Application::packagedDataPath(); break;
    }
    _ABDownLoadPath = root.empty() ? std::string() : root + "/ABResources/" + _ABName;
}

engine::Routine SingleABLoader::LoadAssetBundle() {
    // This needs an owning shared_ptr; on an object without one shared_from_this throws.
    auto self = shared_from_this();  // the group may drop this loader while it reads
    engine::Log::Error("LoadPATH:" + _ABDownLoadPath);
    if (_AssetLoader) {
        _AssetLoader->Dispose();
        _AssetLoader.reset();
    }
    auto result = std::make_shared<PackageFetch::Result>();
    engine::Routine fetch = PackageFetch::Open(_ABDownLoadPath, result);
    co_await fetch;
    // On either failure the completion handler is not called, so a caller waiting for it learns
    // nothing from this loader but the log.
    if (result->fetchFailed) {
        engine::Log::Error(result->error);
        co_return;
    }
    if (!result->package) {
        engine::Log::Error("ABFw.SingleABLoader/ LoadAssetBundle()/WWW 下载出错，请检查，AssetBundle Path = " +
                           _ABDownLoadPath + "; 错误信息：" + result->error);
        co_return;
    }
    // Stored before the handler runs, so the handler can already load assets from this package.
    _AssetLoader = std::make_unique<AssetLoader>(result->package);
    if (_LoadCompleteHandler) _LoadCompleteHandler(_ABName);
}

void SingleABLoader::LogNoLoader() { engine::Log::Error("ABFw.SingleABLoader/LoadAsset()/参数_AssetLoader is null,请检查"); }

void SingleABLoader::UnLoadAsset(const void* asset) {
    if (!_AssetLoader) return LogNoLoader();
    _AssetLoader->UnLoadAsset(asset);
}

// The loader is dropped afterwards, so a second call only logs; LoadAssetBundle has to run again
// before further use.
void SingleABLoader::Dispose() {
    if (!_AssetLoader) return LogNoLoader();
    _AssetLoader->Dispose();
    _AssetLoader.reset();
}

void SingleABLoader::DisposeAll() {
    if (!_AssetLoader) return LogNoLoader();
    _AssetLoader->DisposeAll();
    _AssetLoader.reset();
}

// None means no package is open, which differs from a list that is empty.
std::optional<std::vector<std::string>> SingleABLoader::RetriveAllAssetName() {
    if (!_AssetLoader) {
        LogNoLoader();
        return std::nullopt;
    }
    return _AssetLoader->RetriveAllAssetName();
}

}  // namespace ABFw
