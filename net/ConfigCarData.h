/*
 * Groups keyed records for scenes and cars with one record of GPS alignment values, each listing
 * its fields for GS_RECORD.
 */
#pragma once
// Scene and car configuration variants (declared, not exchanged).
#include <string>

#include "foundation/Reflection.h"
#include "vehicle/car/CarConfigModel.h"

struct ConfigK2SceneData {
    std::string id;
    std::string scenes_key;
    GS_RECORD(ConfigK2SceneData, "ConfigK2SceneData", id, scenes_key)
};

// Same fields as the K2 record but a separate type, so neither converts to the other.
struct ConfigK3SceneData {
    std::string id;
    std::string scenes_key;
    GS_RECORD(ConfigK3SceneData, "ConfigK3SceneData", id, scenes_key)
};

struct ConfigCarData {
    std::string id;
    std::string car_key;
    // A nested model held by value, not a string of configuration text.
    qorvi::Car::CarConfigModel car_config;
    GS_RECORD(ConfigCarData, "ConfigCarData", id, car_key, car_config)
};

// Positions and offsets are kept as strings and need parsing before use; the heading alone is a
// number.
struct CarInitGpsOffsetData {
    std::string center;
    std::string gpsOffsetEuler;
    std::string posHeading;
    std::string posGps;
    std::string carForwardPos;
    std::string carBackPos;
    float carHeadingEuler = 0.0f;
    GS_RECORD(CarInitGpsOffsetData, "CarInitGpsOffsetData", center, gpsOffsetEuler, posHeading, posGps, carForwardPos,
              carBackPos, carHeadingEuler)
};
