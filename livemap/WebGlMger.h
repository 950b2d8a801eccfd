#pragma once
// The map scene manager. Only the flags and identity fields that the
// connection, the dispatcher and the roster handlers read and set are here;
// the start-up chain, areas and cars join them.
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Transform.h"

class WebGlMger : public engine::Component {
public:
    // The scene's manager, set when it is created.
    static inline engine::Handle<WebGlMger> Instance;

    // 1 a student logged out, 2 a device without student (or this screen) logged out.
    int _logOutState = 0;
    bool isDone = false;     // the car template is in place
    bool isPasue = false;    // the application is in the background
    std::string coachId;
    // Empty: follow every device.
    std::string singleDeviceID;
    // 1 once the device-service socket has opened, 2 once the refresh timer runs.
    int logid = 0;
    std::string phoneID;
    std::int64_t loginTime = 0;
    bool isLiveBroadcast = false;
    // 1 the roster changed, 2 it changed and the shown device came on line again.
    int _isLoging = 0;

    // A load step failed; the per-frame update retries once.
    bool NeedReload = false;
    // The loading percentage shown, at most 98.
    int per = 0;

    // The model object of the shown area ("common/" + its modelName).
    engine::Handle<engine::Transform> curModel;

    // Every roster record's call state back to none.
    void RemoveAllPhoneState();
    // The camera's pan-limit corners around curModel, while AllState._mapPoint is empty.
    void SetmapPoint(float xMove, float yMove);
    // The content updater has every package on the device.
    void LoadFinish();
    // Adds to the loading percentage (capped at 98).
    void progreesText(int p);

protected:
    void Awake() override;
};
