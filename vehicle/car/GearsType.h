#pragma once
// Selected gear; None is neutral. 7 to 11 are the selector positions of an automatic car.
#include <cstdint>

#include "foundation/Reflection.h"

namespace qorvi::Car {

enum class GearsType : uint8_t {
    None = 0,
    FirstGear = 1,
    SecondGear = 2,
    ThirdGear = 3,
    FourthGear = 4,
    FifthGear = 5,
    ReverseGear = 6,
    L = 7,
    D = 8,
    S = 9,
    P = 10,
    M = 11,
};
GS_ENUM(GearsType, "com.qorvi.Car.GearsType", None, FirstGear, SecondGear, ThirdGear, FourthGear, FifthGear, ReverseGear, L, D, S, P, M)

}  // namespace qorvi::Car
