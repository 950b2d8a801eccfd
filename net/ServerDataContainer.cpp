/*
 * Both accessors return pointers into the stored reply, or log an error and return null while none
 * is stored, so callers must check the result and not keep it after the reply is cleared.
 */
#include "net/ServerDataContainer.h"

#include "engine/app/Log.h"

namespace {
constexpr const char* kEmpty = "#ServerDataContainer # device-config 场景配置、车辆配置 为空";
}

const std::vector<ScenesDataJsonClass>* ServerDataContainer::ScenesData() const {
    if (!_ServerConfigResData) {
        engine::Log::Error(kEmpty);
        return nullptr;
    }
    return &_ServerConfigResData->scenes;
}

const std::vector<CarsDataJsonClass>* ServerDataContainer::CarsData() const {
    if (!_ServerConfigResData) {
        engine::Log::Error(kEmpty);
        return nullptr;
    }
    return &_ServerConfigResData->cars;
}
