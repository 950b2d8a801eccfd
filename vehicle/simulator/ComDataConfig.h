#pragma once
// Frame settings of the serial-port listener.
#include <cstdint>

namespace NewSimulator {

class ComDataConfig {
public:
    int32_t length = 8;
    uint8_t pakeageHead = 0x55;
    uint8_t pakeageTail = 0x16;
};

}  // namespace NewSimulator
