#pragma once
// One origin-data record: the GPS frame, 21 values.
// Every value is text and unset until a frame fills it; the member order
// is the order of the values in the frame.
#include <optional>
#include <string>

#include "foundation/Reflection.h"

class CarGPSDataMod {
public:
    std::optional<std::string> utc;
    std::optional<std::string> lon;
    std::optional<std::string> lat;
    std::optional<std::string> Height;
    std::optional<std::string> Heading;
    std::optional<std::string> pitch;
    std::optional<std::string> trackTrue;
    std::optional<std::string> Vel;
    std::optional<std::string> Roll;
    std::optional<std::string> POSQual;
    std::optional<std::string> HEADINGqual;
    std::optional<std::string> frontSolnSVs;
    std::optional<std::string> backSolnSVs;
    std::optional<std::string> East;
    std::optional<std::string> north;
    std::optional<std::string> up;
    std::optional<std::string> EastVel;
    std::optional<std::string> northVel;
    std::optional<std::string> upVel;
    std::optional<std::string> Signal_1;
    std::optional<std::string> Signal_2;

    GS_RECORD(CarGPSDataMod, "CarGPSDataMod",
              utc, lon, lat, Height, Heading, pitch, trackTrue, Vel, Roll, POSQual, HEADINGqual,
              frontSolnSVs, backSolnSVs, East, north, up, EastVel, northVel, upVel, Signal_1, Signal_2)
};
