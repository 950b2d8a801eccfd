/*
 * Numbers the car's sounds explicitly and registers the same enumerators for reflection, so a new
 * one belongs in both lists.
 */
#pragma once
// The car's sounds.
#include <cstdint>

#include "foundation/Reflection.h"

namespace qorvi::Car {

enum class CarAudioType : int32_t {
    Start = 0,
    Runing = 1,
    TurnLight = 2,
    Horn = 3,
    SafetyBelt = 4,
    Windshield = 5,
};
GS_ENUM(CarAudioType, "com.qorvi.Car.CarAudioType", Start, Runing, TurnLight, Horn, SafetyBelt, Windshield)

}  // namespace qorvi::Car
