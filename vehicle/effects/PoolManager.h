#pragma once
// The vehicle effects' own named object pools: the manager layer's pool
// behaviour with an instance of its own (so its pools and root are apart).
#include <atomic>
#include <mutex>

#include "managers/PoolManager.h"

namespace VehicleEffects {

class PoolManager : public qorvi::Manager::PoolManager {
public:
    static PoolManager& Instance();

private:
    PoolManager() = default;
    static inline std::mutex Lock;
    static inline std::atomic<PoolManager*> _instance{nullptr};
};

}  // namespace VehicleEffects
