#pragma once
// Sits beside the drivable car: counts physics steps while the car is there
// and the device-service connection is up, dumps its list of car poses to a
// JSON file, and builds the car-state record from the car-state decoder's
// current values. Sends and receives nothing itself. One instance, found in
// the scene or made on first use.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"
#include "foundation/SceneSingleton.h"
#include "livemap/ModelInfo.h"
#include "livemap/RobotCarStateModel.h"
#include "vehicle/car/CarInputModel.h"

class WebSocketIO : public qorvi::Common::SceneSingleton<WebSocketIO> {
public:
    engine::Handle<engine::SceneObject> car;
    int32_t index = 0;
    std::function<void()> fixedUpdate;
    std::vector<ModelInfo> lst;

    void InitData(engine::SceneObject* carObject) { car = carObject; }
    void InitData(engine::SceneObject* carObject, const qorvi::Car::CarInputModel&) { car = carObject; }
    bool IsConnected() const;
    void SendData();
    void SetState(bool state);
    // Writes `lst` to "<persistent data>/path_<ticks>.json" (ticks: 100 ns since
    // 0001-01-01, local time) and empties it; returns the path. A write failure
    // raises and leaves `lst` as it was.
    std::string SaveData();
    // From the decoder's "carSpeed", "rotateSpeed", "gear" and "steeringWheel";
    // raises when no drivable car is initialised or an answer does not parse.
    RobotCarStateModel GetCarState() const;

    // Local now for the dump's name; tests set another clock.
    static void SetClock(std::function<std::chrono::system_clock::time_point()> clock);

protected:
    void FixedUpdate() override;
    void OnApplicationQuit() override { fixedUpdate = nullptr; }
    void OnDestroy() override { fixedUpdate = nullptr; }
};
