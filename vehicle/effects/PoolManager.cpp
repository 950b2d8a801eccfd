/*
 * Creates the pool manager on first use with double-checked locking: later calls need only the
 * atomic load.
 */
#include "vehicle/effects/PoolManager.h"

namespace VehicleEffects {

PoolManager& PoolManager::Instance() {
    PoolManager* p = _instance.load(std::memory_order_acquire);
    if (p) return *p;
    std::lock_guard g(Lock);
    // Another thread may have created it while this one waited for the lock.
    p = _instance.load(std::memory_order_relaxed);
    if (!p) {
        p = new PoolManager();  // lives for the process
        _instance.store(p, std::memory_order_release);
    }
    return *p;
}

}  // namespace VehicleEffects
