#pragma once
// One origin-data record: the gyroscope frame, 9 values.
// Every value is text and unset until a frame fills it; the member order
// is the order of the values in the frame.
#include <optional>
#include <string>

#include "foundation/Reflection.h"

class CarGyroscopeDataMod {
public:
    std::optional<std::string> mainBoard_X;
    std::optional<std::string> mainBoard_Y;
    std::optional<std::string> mainBoard_Z;
    std::optional<std::string> subBoard_X;
    std::optional<std::string> subBoard_Y;
    std::optional<std::string> subBoard_Z;
    std::optional<std::string> Signal_1;
    std::optional<std::string> Signal_2;
    std::optional<std::string> Signal_3;

    GS_RECORD(CarGyroscopeDataMod, "CarGyroscopeDataMod",
              mainBoard_X, mainBoard_Y, mainBoard_Z, subBoard_X, subBoard_Y, subBoard_Z, Signal_1,
              Signal_2, Signal_3)
};
