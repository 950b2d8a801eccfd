#pragma once
// A smooth chase camera behind and above `follow`.
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Transform.h"

class TheThirdPersonCamera : public engine::Component {
public:
    engine::Handle<engine::Transform> follow;
    float smooth = 2;
    float distanceAway = 5;
    float distanceUp = 4;

    void Fields(engine::FieldIo& io) override;

protected:
    void LateUpdate() override;
};
