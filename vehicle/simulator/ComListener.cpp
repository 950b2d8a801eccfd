/*
 * Runs receiving and sending on one thread apiece, with the destructor waiting for both.
 */
#include "vehicle/simulator/ComListener.h"

namespace NewSimulator {

ComListener::~ComListener() {
    if (readThread.joinable()) readThread.join();
    if (writeThread.joinable()) writeThread.join();
}

void ComListener::StartReceive() {
    // Assigning over a thread that is still joinable would terminate the process, so the previous
    // run is joined first.
    if (readThread.joinable()) readThread.join();
    readThread = std::thread([this] { ReceiveData(); });
}

void ComListener::StartSend() {
    if (writeThread.joinable()) writeThread.join();
    writeThread = std::thread([this] { DataSend(); });
}

void ComListener::SendMessage(const std::string& msg) {
    const std::vector<uint8_t> bytes(msg.begin(), msg.end());
    SendMessage(bytes);
}

void ComListener::SendMessage(const std::vector<uint8_t>&) {}

}  // namespace NewSimulator
