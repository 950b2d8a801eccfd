#pragma once
// The usage event record handed to the host, member names and order fixed.
#include <string>

#include "foundation/Reflection.h"

struct BuriedPointMessage {
    std::string source = "1";
    std::string CoachId = "123";
    std::string stuId = "123";
    std::string vehicleId = "123";
    std::string usageTime;
    std::string usageNumber;
    GS_RECORD(BuriedPointMessage, "BuriedPointMessage", source, CoachId, stuId, vehicleId, usageTime, usageNumber)
};

struct SetBuriedPointDate {
    std::string eventName;
    BuriedPointMessage buriedPoint;
    GS_RECORD(SetBuriedPointDate, "SetBuriedPointDate", eventName, buriedPoint)
};
