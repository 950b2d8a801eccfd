#pragma once
// Delivers host messages to scene objects. A component registers the
// methods it answers; a message reaches the active object with the message's
// name and runs every handler registered by that object's components, on
// the main thread, in registration order. A message for an unknown object
// or method is logged and dropped.
//
//   void Awake() override {
//       engine::HostReceiver::Register(this, "OnSchoolConfigInfo",
//           [this](const std::string& json) { OnSchoolConfigInfo(json); });
//   }
//
// Registrations die with their component (no need to unregister).
#include <functional>
#include <string>
#include <string_view>

#include "engine/host/HostMessage.h"

namespace engine {

class Component;

class HostReceiver {
public:
    using Handler = std::function<void(const std::string& arg)>;

    // Main thread.
    static void Register(Component* owner, std::string method, Handler handler);
    static void Unregister(Component* owner);
    static void Unregister(Component* owner, std::string_view method);

    // Any thread: queues the message for the main thread (MainThread::Post).
    static void Post(HostMessage message);
    // Main thread: delivers now. False when nothing received it (logged).
    static bool Deliver(const HostMessage& message);

    static void Clear();  // forget every registration (tests)
};

}  // namespace engine
