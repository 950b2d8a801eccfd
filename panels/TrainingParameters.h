/*
 * Holds one practice result as text fields plus two optional text lists, and lists its members to
 * GS_RECORD under the type's own name.
 */
#pragma once
// One practice record of a student.
#include <optional>
#include <string>
#include <vector>

#include "foundation/Reflection.h"

struct TrainingParameters {
    std::string userName;
    std::string userId;
    std::string plateNumber;
    std::string courseKey;
    std::string courseName;
    std::string deviceId;
    std::string courseType;
    std::string jxid;
    std::string errKey;
    std::string phase;
    std::string phaseName;
    // Absent and empty are different states here.
    std::optional<std::vector<std::string>> score;
    std::string courseTypeName;
    std::string practiceMode;
    std::string clientTimestamp;
    std::string dateTime;
    // The deduction reasons.
    std::optional<std::vector<std::string>> errDesc;
    // A number 0-100 as text.
    std::string totalScore;
    // Follows the declaration order; a member added above must be added here too to belong to the
    // record.
    GS_RECORD(TrainingParameters, "TrainingParameters", userName, userId, plateNumber, courseKey, courseName, deviceId,
              courseType, jxid, errKey, phase, phaseName, score, courseTypeName, practiceMode, clientTimestamp,
              dateTime, errDesc, totalScore)
};
