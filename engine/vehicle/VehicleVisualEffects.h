#pragma once
// Marker of the vehicle's visual effects (skid marks, smoke); carried, no behaviour yet.
#include "engine/core/Component.h"

namespace engine {

class VehicleVisualEffects : public Component {};

}  // namespace engine
