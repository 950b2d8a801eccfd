#pragma once
// Small pieces of live-map state that suites and benchmarks set up by hand:
// a roster record and areas with their GPS positions.
#include <initializer_list>
#include <memory>
#include <string>
#include <tuple>

#include "livemap/AreaData.h"
#include "livemap/WebGlMger.h"
#include "net/AllState.h"
#include "net/StudentPageInfo.h"

namespace testsupport {

// The roster record of a device; its user id is "u-" + the device id.
inline StudentPageInfo& AddRosterRecord(const std::string& id, const std::string& plate, const std::string& name) {
    auto record = std::make_unique<StudentPageInfo>();
    record->Deviceid = id;
    record->CarNumber = plate;
    record->StuName = name;
    record->UserId = "u-" + id;
    AllState::StudentPage.Add(id, std::move(record));
    return *AllState::StudentPage.Find(id);
}

// Areas (id, latitude, longitude) on the map manager; the first is shown.
inline void AddGpsAreas(WebGlMger& manager, std::initializer_list<std::tuple<const char*, double, double>> areas) {
    for (auto [id, lat, lon] : areas) {
        auto area = std::make_shared<AreaData>();
        area->areaID = id;
        area->gpsPos.x = lat;
        area->gpsPos.y = lon;
        manager.areaData.push_back(area);
    }
    manager.currentArea = manager.areaData[0];
}

}  // namespace testsupport
