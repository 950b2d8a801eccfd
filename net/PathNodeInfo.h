/*
 * Holds the driver's controls at one point of a path as plain values with zero, false or empty
 * defaults, plus an empty companion record.
 */
#pragma once
// One node of a recorded driving path (declared, not exchanged).
#include <vector>

#include "foundation/Reflection.h"

struct PathNodeInfo {
    int transmissionType = 0;
    int startType = 0;
    int gearsType = 0;
    bool isSafetyBelt = false;
    std::vector<bool> operationLightArr;
    int lookDirectionType = 0;
    float steering = 0.0f;
    float throttle = 0.0f;
    float clutch = 0.0f;
    float footBrake = 0.0f;
    float handBreak = 0.0f;
    int windshieldWiperType = 0;
    bool isCarDoorLock = false;
    bool isCarHornOpen = false;
    float carSeatValue = 0.0f;
    int seatHeatingType = 0;
    std::vector<bool> keyTypeArr;
    // Lists each member above by name; a new field has to be added here too to be part of the
    // record.
    GS_RECORD(PathNodeInfo, "PathNodeInfo", transmissionType, startType, gearsType, isSafetyBelt, operationLightArr,
              lookDirectionType, steering, throttle, clutch, footBrake, handBreak, windshieldWiperType, isCarDoorLock,
              isCarHornOpen, carSeatValue, seatHeatingType, keyTypeArr)
};

// No members: an empty JSON object.
struct CourseInsExeData {
    template <class J>
    friend void to_json(J& j, const CourseInsExeData&) {
        // Replaces whatever j held, as there are no members to write into it.
        j = J::object();
    }
    template <class J>
    friend void from_json(const J&, CourseInsExeData&) {}
};
