#pragma once
// Base of components that act on a vehicle: the VehicleController on the
// same object and its rigid body, found when first asked.
#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/vehicle/VehicleController.h"

namespace engine {

class VehicleBehaviour : public Component {
public:
    VehicleController* vehicle() const {
        if (!vehicle_.Get() && Owner()) vehicle_ = Owner()->GetComponent<VehicleController>();
        return vehicle_.Get();
    }
    Rigidbody* rigidbody() const {
        auto* v = vehicle();
        return v ? v->Body() : nullptr;
    }

private:
    mutable Handle<VehicleController> vehicle_;
};

}  // namespace engine
