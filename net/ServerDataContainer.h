#pragma once
// The last successful school-scenes reply.
#include <optional>
#include <vector>

#include "foundation/Singleton.h"
#include "net/DeviceConfigJsonClass.h"

class ServerDataContainer : public qorvi::Common::Singleton<ServerDataContainer> {
public:
    std::optional<ConfigResultDataJsonClass> _ServerConfigResData;
    // None (and an error line) before any reply was stored.
    const std::vector<ScenesDataJsonClass>* ScenesData() const;
    const std::vector<CarsDataJsonClass>* CarsData() const;
};
