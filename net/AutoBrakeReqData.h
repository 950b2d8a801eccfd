/*
 * Plain records that pair each struct's fields with a GS_RECORD list; a field added to a struct
 * has to be added to its list as well.
 */
#pragma once
// Automatic-brake and car-model-by-student records (declared, not exchanged).
// The brake request's password never goes into a log line.
#include <string>

#include "foundation/Reflection.h"

struct AutoBrakeReqData {
    std::string deviceId;
    std::string password;
    GS_RECORD(AutoBrakeReqData, "AutoBrakeReqData", deviceId, password)
};

struct AutoBrakeResponseData {
    // Starts at 0, so a record nobody has filled also shows code 0.
    int code = 0;
    std::string msg;
    GS_RECORD(AutoBrakeResponseData, "AutoBrakeResponseData", code, msg)
};

struct Coach2CarModelReqData {
    std::string deviceId;
    std::string phone;
    std::string jxId;
    GS_RECORD(Coach2CarModelReqData, "Coach2CarModelReqData", deviceId, phone, jxId)
};

struct Coach2CarModelInfo {
    std::string carModel;
    std::string coachName;
    GS_RECORD(Coach2CarModelInfo, "Coach2CarModelInfo", carModel, coachName)
};

// Holds the model info by value, so result exists, with empty strings, even when nothing was
// filled in.
struct Coach2CarModelResponseData {
    int code = 0;
    std::string msg;
    Coach2CarModelInfo result;
    GS_RECORD(Coach2CarModelResponseData, "Coach2CarModelResponseData", code, msg, result)
};
