#pragma once
// A second WebSocket manager that does nothing; nothing uses it.
#include "engine/websocket/WebSocketClient.h"
#include "foundation/SceneSingleton.h"
#include "protocol/Smartdevice.pb.h"

class WSMgr : public qorvi::Common::SceneSingleton<WSMgr> {
public:
    ::RobotMotionTrailResult robotMotionTrailResult;

    void TotalInit() {}
    void OnOpen(engine::WebSocketClient* /*socket*/) {}
};
