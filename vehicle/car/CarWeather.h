#pragma once
// The weather around a car: the vehicle object's child "Weather" holds one
// child per weather ("Rain", "Snow", "SnowFog", "Fog"); the chosen one is
// switched on, the others off, and the wheels' mesh colliders take the
// ground material of that weather (asphalt, or ice in snow). Rain also
// reaches the windshield effect. The engine has no particle systems yet, so a
// weather child's particles are its object being active.
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/WheelCollider.h"
#include "engine/vehicle/VehicleController.h"
#include "vehicle/car/CarResources.h"
#include "vehicle/car/WeatherType.h"

namespace qorvi::Car {

class CarWeather {
public:
    explicit CarWeather(engine::VehicleController* vehicleController);

    void SetWeatherAndDensity(WeatherType weatherType, float density);

private:
    engine::Handle<CarResources> _carResources;
    engine::Handle<engine::VehicleController> _vehicleController;
    std::vector<engine::Handle<engine::WheelCollider>> _vpWheelColliderArr;
    engine::Handle<engine::SceneObject> _wetherObj;
};

}  // namespace qorvi::Car
