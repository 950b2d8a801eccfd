/*
 * Renders the configured ranges as one line of text for reading, each as "min,max" after its
 * label, so a wheel range of -200 to 200 begins it with "wheelPos:-200,200".
 */
#include "vehicle/simulator/StateConfig.h"

namespace NewSimulator {

std::string StateConfig::ToString() const {
    auto pair = [](int32_t a, int32_t b) { return std::to_string(a) + "," + std::to_string(b); };
    return "wheelPos:" + pair(wheelPosMin, wheelPosMax) + "  throttle:" + pair(throttleMin, throttleMax) +
           "  bracke:" + pair(brakeMin, brakeMax) + "  srcClutch:" + pair(srcClutchMin, srcClutchMax) +
           "  srcHandbrake:" + pair(srcHandbrakeMin, srcHandbrakeMax) + "  spareA:" + pair(spareAMin, spareAMax) +
           "  spareB:" + pair(spareBMin, spareBMax) + " ";
}

}  // namespace NewSimulator
