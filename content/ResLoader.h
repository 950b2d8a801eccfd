#pragma once
// A resource loader of the application framework: immediate loads of
// packaged assets and templates, and queued template loads with listeners
// that run one per frame once StartLoad is called. Taken from and returned
// to ResMgr's cache; main thread only.
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Prefab.h"
#include "engine/core/Resources.h"

class ResLoader {
public:
    using Listener = std::function<void(bool ok, const engine::Prefab& prefab)>;

    // A typed packaged asset (sprites, textures, materials...), or null.
    template <class T>
    std::shared_ptr<T> LoadSync(const std::string& path) {
        return engine::Resources::Load<T>(path);
    }
    // An object template, empty when missing.
    engine::Prefab LoadPrefabSync(const std::string& path);
    // Any packaged resource by name (template, text, data): whether it exists.
    bool LoadAssetSync(const std::string& path);

    // Queues a template load; nothing starts until StartLoad.
    void LoadAsync(const std::string& path, Listener listener);
    void StartLoad();
    std::size_t QueueCount() const { return queue_.size(); }
    bool Loading() const { return loading_; }

    // Back to a fresh state (what the cache does on return).
    void Recycle();

private:
    struct Pending {
        std::string path;
        Listener listener;
    };
    std::deque<Pending> queue_;
    bool loading_ = false;
    std::shared_ptr<int> generation_ = std::make_shared<int>(0);
};
