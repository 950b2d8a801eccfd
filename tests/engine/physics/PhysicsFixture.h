/*
 * Gives the physics tests a common base: a loop advanced by hand in fixed steps, a helper for box
 * colliders and a component that writes the callbacks it receives into a list of strings. A test
 * places its objects, calls Run, and the physics step calls the ContactLog overrides on them. The
 * test then reads events or Count. Gravity is static state shared by the tests, so it is reset
 * after each one.
 */
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/app/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsListener.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/WheelCollider.h"

class PhysicsTest : public ::testing::Test {
protected:
    PhysicsTest() { engine::Log::SetStderr(false); }
    // Runs even when an ASSERT ends a test early, so a test may change gravity without restoring
    // it.
    ~PhysicsTest() override { engine::Physics::gravity = {0, -9.81f, 0}; }

    // Frames of one fixed step each.
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) loop.Step(0.02f);
    }

    // The box is centred on pos: y = -0.5 with height 1 puts the top at 0. It is static until the
    // caller adds a Rigidbody. The pointer is not the caller's to delete.
    engine::SceneObject* Box(std::string name, engine::Vector3 pos, engine::Vector3 size, int layer = 0) {
        auto* o = engine::SceneObject::Create(std::move(name));
        o->SetLayer(layer);
        o->GetTransform()->SetPosition(pos);
        o->AddComponent<engine::BoxCollider>()->size = size;
        return o;
    }

    engine::Loop loop{engine::ManualClock{}};
};

// Records every contact callback as "Kind:otherName".
class ContactLog : public engine::Component, public engine::PhysicsListener {
public:
    std::vector<std::string> events;
    std::function<void(const engine::Collision&)> onEnter;

    void OnCollisionEnter(const engine::Collision& c) override {
        // The entry is written before the hook runs, because onEnter may destroy the other object
        // and its name would be gone.
        events.push_back("CollisionEnter:" + Name(c));
        if (onEnter) onEnter(c);
    }
    void OnCollisionStay(const engine::Collision& c) override { events.push_back("CollisionStay:" + Name(c)); }
    void OnCollisionExit(const engine::Collision& c) override { events.push_back("CollisionExit:" + Name(c)); }
    // Trigger callbacks receive the collider itself, so the name is that of the object carrying
    // it. Collision entries use gameObject, which is the body's object when the collider sits on a
    // child.
    void OnTriggerEnter(engine::Collider* o) override { events.push_back("TriggerEnter:" + o->Owner()->Name()); }
    void OnTriggerStay(engine::Collider* o) override { events.push_back("TriggerStay:" + o->Owner()->Name()); }
    void OnTriggerExit(engine::Collider* o) override { events.push_back("TriggerExit:" + o->Owner()->Name()); }
    void OnParticleCollision(engine::SceneObject* o) override {
        events.push_back("ParticleCollision:" + (o ? o->Name() : std::string("?")));
    }
    void OnParticleTrigger() override { events.push_back("ParticleTrigger"); }

    // Matches the whole entry, so the name of the other object must be part of e.
    int Count(const std::string& e) const { return int(std::count(events.begin(), events.end(), e)); }

private:
    static std::string Name(const engine::Collision& c) { return c.gameObject ? c.gameObject->Name() : "?"; }
};
