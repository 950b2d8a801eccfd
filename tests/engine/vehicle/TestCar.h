/*
 * Builds the scene for vehicle tests out of engine components: a ground slab and a complete car
 * with its wheels as grandchildren. The car starts above the ground, so a test has to step its
 * loop until the car has settled before measuring anything.
 */
#pragma once
// A drivable test car on a flat ground box: body, rigid body, four wheel
// colliders, the vehicle controller and toolkit, audio and effects.
#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/vehicle/VehicleAudio.h"
#include "engine/vehicle/VehicleController.h"
#include "engine/vehicle/VehicleToolkit.h"
#include "engine/vehicle/VehicleVisualEffects.h"

namespace testcar {

inline engine::SceneObject* Ground() {
    auto* g = engine::SceneObject::Create("Ground");
    auto* box = g->AddComponent<engine::BoxCollider>();
    box->size = {400, 1, 400};
    // The slab is 1 thick, so with its centre at -0.5 the top lies at y = 0.
    g->GetTransform()->SetPosition({0, -0.5f, 0});
    return g;
}

inline engine::SceneObject* Car(const char* name = "Car") {
    auto* car = engine::SceneObject::Create(name);
    car->GetTransform()->SetPosition({0, 0.6f, 0});
    auto* body = car->AddComponent<engine::Rigidbody>();
    body->mass = 1200;
    body->angularDrag = 0.5f;
    auto* box = car->AddComponent<engine::BoxCollider>();
    // The box spans 0.35 - 0.25 = 0.1 to 0.6 above the car's origin, so its underside is level
    // with the wheel mounts and clear of the ground.
    box->center = {0, 0.35f, 0};
    box->size = {1.7f, 0.5f, 4.0f};
    auto* wheels = engine::SceneObject::Create("Wheels", car->GetTransform());
    // The three arrays run in step: index 2 is WheelLeft2 at x = -0.8, z = -1.3.
    const char* names[] = {"WheelLeft1", "WheelRight1", "WheelLeft2", "WheelRight2"};
    const float xs[] = {-0.8f, 0.8f, -0.8f, 0.8f};
    const float zs[] = {1.3f, 1.3f, -1.3f, -1.3f};
    for (int i = 0; i < 4; ++i) {
        auto* w = engine::SceneObject::Create(names[i], wheels->GetTransform());
        w->GetTransform()->SetLocalPosition({xs[i], 0.1f, zs[i]});
        auto* wc = w->AddComponent<engine::WheelCollider>();
        wc->radius = 0.33f;
        wc->suspensionDistance = 0.2f;
    }
    // Added last, when the body and all four wheels are already in place.
    car->AddComponent<engine::VehicleController>();
    car->AddComponent<engine::VehicleToolkit>();
    car->AddComponent<engine::VehicleAudio>();
    car->AddComponent<engine::VehicleVisualEffects>();
    return car;
}

}  // namespace testcar
