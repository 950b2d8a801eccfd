#pragma once
// Ignition key codes of the car-state frame: the two key-signal characters joined.
#include <string>

class CarStateConfig {
public:
    static inline const std::string sCarKeyNone = "00";
    // Accessory; entered from "11" it counts as an abnormal engine stop.
    static inline const std::string sCarKeyACC2AbnormalEngine = "01";
    // Starting; entered from "11" it also counts as an abnormal engine stop.
    static inline const std::string sCarKeyStarting = "10";
    static inline const std::string sCarKeyStarted = "11";
};
