#pragma once
// Weather around the car.
#include <cstdint>

#include "foundation/Reflection.h"

namespace qorvi::Car {

enum class WeatherType : uint8_t {
    None = 0,
    Rain = 1,
    Snow = 2,
    SnowFog = 3,
    Fog = 4,
};
GS_ENUM(WeatherType, "com.qorvi.Car.WeatherType", None, Rain, Snow, SnowFog, Fog)

}  // namespace qorvi::Car
