#pragma once
// Raw ranges of the simulator's analog channels (minimum, maximum), all 0
// until loaded from "SimulatorConfig.ini".
#include <cstdint>
#include <string>

namespace NewSimulator {

class StateConfig {
public:
    int32_t wheelPosMin = 0;
    int32_t wheelPosMax = 0;
    int32_t throttleMin = 0;
    int32_t throttleMax = 0;
    int32_t brakeMin = 0;
    int32_t brakeMax = 0;
    int32_t srcClutchMin = 0;
    int32_t srcClutchMax = 0;
    int32_t srcHandbrakeMin = 0;
    int32_t srcHandbrakeMax = 0;
    int32_t spareAMin = 0;
    int32_t spareAMax = 0;
    int32_t spareBMin = 0;
    int32_t spareBMax = 0;

    std::string ToString() const;
};

}  // namespace NewSimulator
