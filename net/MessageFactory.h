#pragma once
// Receives every frame of the device service's WebSocket on the client's
// I/O thread, queues it under a lock, and on the next main-loop frame parses
// and dispatches each one by kind: roster messages update AllState's roster,
// motion samples go over the event bus under their device id, call
// signalling, brake results, course phases and error notices go to the
// panels. A frame that fails is logged and holds up no other.
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/SceneSingleton.h"
#include "protocol/KindTextCache.h"
#include "protocol/SmartDeviceType.h"
#include "protocol/Smartdevice.pb.h"

class MessageFactory : public qorvi::Common::SceneSingleton<MessageFactory> {
public:
    // The last envelope that parsed, and the kind of the frame being handled.
    static inline TwinkleMessage baseMessage;
    static inline SmartDeviceType msgType = SmartDeviceType::UnkownException;
    float heartTime = 0;
    int heartTimeMax = 3;

    // I/O thread: queue the frame, nothing else.
    static void OnMessage(const std::string& frame);
    // Main thread: parse and dispatch one frame.
    static void OnMessage2(const std::string& frame);
    // Main thread: take everything queued and handle it in arrival order.
    static void DrainQueue();
    static std::size_t Pending();

protected:
    void Update() override { DrainQueue(); }

private:
    static std::mutex& Lock();
    static std::vector<std::string>& msgList();
    // Main thread only, as every frame is handled there.
    static inline protocol::KindTextCache kinds_;
};
