#pragma once
// The vehicle's own sounds: volume settings that the car model turns down
// (mute) or up; enabled and disabled as a whole.
#include "engine/core/Component.h"

namespace engine {

class VehicleAudio : public Component {
public:
    float windMaxVolume = 1.0f;
    float impactMaxVolume = 1.0f;
    float engineVolume = 1.0f;
    float offroadVolume = 1.0f;
};

}  // namespace engine
