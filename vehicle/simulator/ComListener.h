#pragma once
// Serial-port listener of the simulator. The port itself (name, baud rate,
// parity, data and stop bits) is not opened here: its read and send routines
// are empty, so both threads end at once. Whoever owns the port feeds its
// bytes to SimulatorDevice::EnQueueMessage.
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "vehicle/simulator/ComDataConfig.h"

namespace NewSimulator {

class ComListener {
public:
    ComListener() = default;
    ~ComListener();
    ComListener(const ComListener&) = delete;
    ComListener& operator=(const ComListener&) = delete;

    void StartReceive();
    void StartSend();
    // Encodes the text and sends nothing.
    void SendMessage(const std::string& msg);
    void SendMessage(const std::vector<uint8_t>& buffer);

    std::function<void(const std::vector<uint8_t>&)> onReceived;
    ComDataConfig config;
    bool isHeadCheckPass = false;
    bool isTailCheckPass = false;
    bool isClose = true;
    int32_t count = 0;
    std::string name;
    int32_t baudRate = 0;
    int32_t parity = 0;
    int32_t databit = 0;
    int32_t stopBits = 0;

private:
    void ReceiveData() {}
    void DataSend() {}

    std::thread readThread;
    std::thread writeThread;
};

}  // namespace NewSimulator
