#pragma once
// Fills the --status snapshot from the live map: the shown area and view,
// the selection, and for every car of the map manager its roster record
// (plate, student, brake and call state), its place and the state of the
// last motion sample it was sent (speed, gear), heard on the event bus under
// its device id. Main thread only.
#include <map>
#include <string>

#include "app/StatusView.h"
#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"
#include "foundation/EventManager.h"
#include "livemap/GearsType.h"

namespace groundscreen {

class LiveStatus {
public:
    LiveStatus() = default;
    ~LiveStatus();
    LiveStatus(const LiveStatus&) = delete;
    LiveStatus& operator=(const LiveStatus&) = delete;

    // Also starts listening to cars that joined since the last call.
    StatusSnapshot Capture();

private:
    struct Listener {
        engine::Handle<engine::SceneObject> car;   // the listener goes with this object
        qorvi::Manager::EventManager::OnEvent onEvent;
        bool heard = false;
        float speed = 0;
        GearsType gear = GearsType::None;
    };
    void Listen(const std::string& deviceId, engine::SceneObject* car);

    std::map<std::string, Listener> listeners_;
};

}  // namespace groundscreen
