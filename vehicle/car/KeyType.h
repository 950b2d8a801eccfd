#pragma once
// Index into the additional-key array; entry 0 means no key is pressed.
#include <cstdint>

#include "foundation/Reflection.h"

namespace qorvi::Car {

enum class KeyType : int32_t {
    None = 0,
    F1 = 1,
    F2 = 2,
    F3 = 3,
    F4 = 4,
};
GS_ENUM(KeyType, "com.qorvi.Car.KeyType", None, F1, F2, F3, F4)

}  // namespace qorvi::Car
