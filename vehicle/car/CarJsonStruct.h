#pragma once
// The car part of a car's configuration JSON.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "foundation/Reflection.h"

namespace qorvi::Car {

struct CarJsonStruct {
    std::string brand;
    std::string model;
    float temperature = 0;  // outside temperature, °C
    uint32_t mileage = 0;
    uint32_t oilQuantity = 0;
    std::string color;  // "#RRGGBB", "0x…" or a standard colour name
    bool isAutomatic = false;
    float naturalFrequency = 0;
    float dampingRatio = 0;
    float forceShift = 0;
    bool setSuspensionDistance = false;
    float wheelSize = 0;
    std::optional<std::vector<float>> clutchSection;  // bite band (start, end)
    int32_t gearPositionType = 0;
    int32_t gearType = 0;

    CarJsonStruct() = default;
    // Stores the given values, marks the car automatic and uses the default
    // bite band; isManual, stallSensitivity and clutchSection are not used.
    CarJsonStruct(std::string brand, std::string model, std::string color, bool isManual, float naturalFrequency,
                  float dampingRatio, float forceShift, bool suspensionDistance, float stallSensitivity,
                  float wheelSize, const std::vector<float>& clutchSection, int32_t gearPositionType,
                  int32_t gearType);

    // The colour text parsed; raises for a text that is no colour.
    engine::Color Color() const;
    // (entry 0, entry 1) of the bite band, (0.4, 0.7) with fewer than 2 entries.
    engine::Vector2 ClutchSection() const;

    GS_RECORD(CarJsonStruct, "com.qorvi.Car.CarJsonStruct", brand, model, temperature, mileage, oilQuantity, color,
              isAutomatic, naturalFrequency, dampingRatio, forceShift, setSuspensionDistance, wheelSize,
              clutchSection, gearPositionType, gearType)
};

}  // namespace qorvi::Car
