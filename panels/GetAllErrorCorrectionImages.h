/*
 * A reply envelope filled by reflection; unlike the other reply envelopes, its message starts
 * empty, not as "OK".
 */
#pragma once
// The error-screenshot reply.
#include <string>
#include <vector>

#include "foundation/Reflection.h"
#include "panels/AllErrorCorrectionImages.h"

struct GetAllErrorCorrectionImages {
    int code = 0;
    std::string msg;
    std::vector<AllErrorCorrectionImages> result;
    GS_RECORD(GetAllErrorCorrectionImages, "GetAllErrorCorrectionImages", code, msg, result)
};
