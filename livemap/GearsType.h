#pragma once
// The gear a car reports in its state record, carried as its number.
#include "foundation/Reflection.h"

enum class GearsType {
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
GS_ENUM(GearsType, "GearsType", None, FirstGear, SecondGear, ThirdGear, FourthGear, FifthGear, ReverseGear, L, D, S,
        P, M)
