#pragma once
// One marker of the hill-start ramp: falls from above its course point and
// reports the height where it touched the ramp to its PQScribe.
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/math/Vector3.h"
#include "engine/physics/PhysicsListener.h"

class PQScribe;

class SlopedHeight : public engine::Component, public engine::PhysicsListener {
public:
    // Name of the objects a marker measures against.
    static constexpr const char* kRampName = "pdddtchqb";

    // The course point this marker stands for.
    engine::Vector3 ver;
    engine::Handle<PQScribe> scribe;

    void OnCollisionEnter(const engine::Collision& collision) override;

protected:
    void Start() override;
};
