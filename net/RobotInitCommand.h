#pragma once
// Connection start-up, the frame after the map manager adds it: selects the
// environment, loads the error-voice table, makes the client id and the
// heartbeat frame, and registers the dispatcher as the frame receiver.
#include <cstdint>
#include <functional>

#include "engine/core/Component.h"

class RobotInitCommand : public engine::Component {
public:
    bool OpenLog = false;

    void InitWebsocket();
    void InitParam();
    // The UTC file time now (100-ns steps since 1601-01-01); tests set their own.
    static inline std::function<std::int64_t()> fileTimeNow;

protected:
    void Start() override;

private:
    static inline int frameHandlerId_ = 0;
};
