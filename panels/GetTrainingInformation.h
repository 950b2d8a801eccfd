/*
 * A reply envelope filled by reflection, with the practice records as TrainingParameters rows in
 * `result`.
 */
#pragma once
// The practice-record reply.
#include <string>
#include <vector>

#include "foundation/Reflection.h"
#include "panels/TrainingParameters.h"

struct GetTrainingInformation {
    int code = 0;
    std::string msg = "OK";
    std::vector<TrainingParameters> result;
    GS_RECORD(GetTrainingInformation, "GetTrainingInformation", code, msg, result)
};
