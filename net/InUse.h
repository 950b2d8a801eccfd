#pragma once
// The identity a whitelisted coach takes.
#include <cstdint>

#include "foundation/Reflection.h"

struct InUse {
    std::int64_t jxId = 0;
    std::int64_t coachId = 0;
    GS_RECORD(InUse, "InUse", jxId, coachId)
};
