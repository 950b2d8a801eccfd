/*
 * One flat row of the error-record reply, gathered in GetMinInformation. All its fields are text,
 * the score included, so arithmetic needs a parse first.
 */
#pragma once
// One error record of the selected student.
#include <string>

#include "foundation/Reflection.h"

struct MinTraining {
    std::string errorTime;
    std::string phaseStr;
    std::string courseName;
    std::string score;
    std::string errorDesc;
    std::string courseTypeStr;
    std::string phase;
    std::string courseType;
    GS_RECORD(MinTraining, "MinTraining", errorTime, phaseStr, courseName, score, errorDesc, courseTypeStr, phase,
              courseType)
};
