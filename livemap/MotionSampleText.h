#pragma once
// Readers of the JSON texts a motion sample carries (`pos`, `rot`, `info`,
// `signal`). They run for every sample of every car, so the small flat
// objects the service writes are scanned in place; anything else (nesting,
// escapes, non-ASCII, numbers a double cannot be sure of) goes to simdjson,
// and both give the same answer for every text.
//
// Members missing from the object read as 0; malformed text, a non-object,
// a non-numeric member or a value that is not finite (as float) fail.
#include <string_view>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "livemap/RobotCarStateModel.h"

class MotionSampleText {
public:
    static bool ReadPos(std::string_view json, engine::Vector3& out);
    // A rotation whose norm is below 1e-6 fails; others are normalised.
    static bool ReadRot(std::string_view json, engine::Quaternion& out);
    static bool ReadInfo(std::string_view json, RobotCarStateModel& out);
    // "s23" latitude and "s22" longitude, numbers or decimal texts; both required.
    static bool ReadLatLon(std::string_view signal, double& lat, double& lon);
};
