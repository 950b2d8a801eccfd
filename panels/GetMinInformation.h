/*
 * A reply envelope filled by reflection, with the error records as MinTraining rows in `result`.
 */
#pragma once
// The error-record reply.
#include <string>
#include <vector>

#include "foundation/Reflection.h"
#include "panels/MinTraining.h"

struct GetMinInformation {
    int code = 0;
    std::string msg = "OK";
    std::vector<MinTraining> result;
    GS_RECORD(GetMinInformation, "GetMinInformation", code, msg, result)
};
