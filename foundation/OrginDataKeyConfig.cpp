/*
 * Builds the property-name lists of four record types on demand and hands out shared ownership of
 * them. Each accessor passes Build its own cache slot together with the one common mutex, so
 * filling and reading any list go through the same lock.
 */
#include "foundation/OrginDataKeyConfig.h"

#include "foundation/CarGPSDataMod.h"
#include "foundation/CarGyroscopeDataMod.h"
#include "foundation/CarStateDataMod_One.h"
#include "foundation/CarStateDataMod_Three.h"
#include "foundation/RobotCommonParse.h"

std::mutex OrginDataKeyConfig::mLock;
OrginDataKeyConfig::KeyList OrginDataKeyConfig::mCarStateStrArry;
OrginDataKeyConfig::KeyList OrginDataKeyConfig::mCarStateThreeStrArry;
OrginDataKeyConfig::KeyList OrginDataKeyConfig::mCarGyroscopeStrArry;
OrginDataKeyConfig::KeyList OrginDataKeyConfig::mCarGPSStrArry;

namespace {

template <class T>
OrginDataKeyConfig::KeyList Build(std::mutex& lock, OrginDataKeyConfig::KeyList& cache) {
    std::lock_guard guard(lock);  // frames may arrive on more than one thread
    if (!cache) {
        if (auto names = RobotCommonParse::GetPropertyInfoArray<T>())
            cache = std::make_shared<const std::vector<std::string>>(std::move(*names));
    }
    // The shared pointer is copied before the guard is released, so the caller can go on reading
    // the constant list without the lock. It is null when the names could not be obtained.
    return cache;
}

}  // namespace

OrginDataKeyConfig::KeyList OrginDataKeyConfig::CarStateOneStrArry() {
    return Build<CarStateDataMod_One>(mLock, mCarStateStrArry);
}
OrginDataKeyConfig::KeyList OrginDataKeyConfig::CarStateThreeStrArry() {
    return Build<CarStateDataMod_Three>(mLock, mCarStateThreeStrArry);
}
OrginDataKeyConfig::KeyList OrginDataKeyConfig::CarGyroscopeStrArry() {
    return Build<CarGyroscopeDataMod>(mLock, mCarGyroscopeStrArry);
}
OrginDataKeyConfig::KeyList OrginDataKeyConfig::CarGPSStrArry() {
    return Build<CarGPSDataMod>(mLock, mCarGPSStrArry);
}
