#pragma once
// The application framework's resource manager: initialised once
// (asynchronously: done on the next frame), and the cache of resource
// loaders. The cache owns every loader; GetLoader hands out a loader that
// stays valid until it is returned with ReturnLoader. Main thread only.
#include <memory>
#include <vector>

#include "content/ResLoader.h"
#include "engine/core/AsyncOperation.h"
#include "foundation/Singleton.h"

class ResMgr : public qorvi::Common::Singleton<ResMgr> {
public:
    ResMgr() = default;

    void Init();
    // Complete once initialised (at once when already done, else next frame).
    std::shared_ptr<engine::AsyncOperation> InitAsync();
    bool IsInit() const { return init_; }

    ResLoader* GetLoader();
    // Recycles the loader and clears the caller's pointer.
    void ReturnLoader(ResLoader*& loader);
    std::size_t CachedCount() const { return free_.size(); }
    std::size_t LentCount() const { return lent_.size(); }

private:
    bool init_ = false;
    std::vector<std::unique_ptr<ResLoader>> free_;
    std::vector<std::unique_ptr<ResLoader>> lent_;
};
