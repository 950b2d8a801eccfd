#pragma once
// Gear lever position of the simulator's switch bits.
#include <cstdint>

#include "foundation/Reflection.h"

namespace NewSimulator {

enum class Gear : int32_t { R0 = 0, R1 = 1, R2 = 2, R3 = 3, R4 = 4, R5 = 5, RR = 6 };
GS_ENUM(Gear, "NewSimulator.Gear", R0, R1, R2, R3, R4, R5, RR)

}  // namespace NewSimulator
