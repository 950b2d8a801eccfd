// Field lists of the physics components (templates, Instantiate) and their
// registration by name.
#include <algorithm>

#include "engine/core/ComponentTypes.h"
#include "engine/core/FieldIo.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/WheelCollider.h"

namespace engine {

namespace {

// Handles both directions. A null material writes no key, and reading data without one leaves `m`
// as it was. Reading makes a new material, so colliders that shared one end up with separate
// copies.
void MaterialFields(FieldIo& io, std::shared_ptr<PhysicMaterial>& m) {
    auto& data = io.Data();
    if (io.Writing()) {
        if (m)
            data["material"] = {{"name", m->name},
                                {"dynamicFriction", m->dynamicFriction},
                                {"staticFriction", m->staticFriction},
                                {"bounciness", m->bounciness},
                                {"frictionCombine", int(m->frictionCombine)},
                                {"bounceCombine", int(m->bounceCombine)}};
        return;
    }
    auto it = data.find("material");
    if (it == data.end() || !it->is_object()) return;
    auto made = std::make_shared<PhysicMaterial>(it->value("name", std::string()));
    // A missing number falls back to the default of the material just made, such as 0.6 for
    // friction.
    made->dynamicFriction = it->value("dynamicFriction", made->dynamicFriction);
    made->staticFriction = it->value("staticFriction", made->staticFriction);
    made->bounciness = it->value("bounciness", made->bounciness);
    // Clamped so that the cast always gives a declared mode: 7 becomes Maximum and -1 becomes
    // Average. The numbers follow the enum's order, so reordering it changes the meaning of stored
    // data.
    made->frictionCombine = PhysicMaterialCombine(std::clamp(it->value("frictionCombine", 0), 0, 3));
    made->bounceCombine = PhysicMaterialCombine(std::clamp(it->value("bounceCombine", 0), 0, 3));
    m = std::move(made);
}

}  // namespace

void Collider::Fields(FieldIo& io) {
    io("isTrigger", isTrigger);
    MaterialFields(io, sharedMaterial);
}

void BoxCollider::Fields(FieldIo& io) {
    Collider::Fields(io);
    io("center", center);
    io("size", size);
}

void SphereCollider::Fields(FieldIo& io) {
    Collider::Fields(io);
    io("center", center);
    io("radius", radius);
}

void CapsuleCollider::Fields(FieldIo& io) {
    Collider::Fields(io);
    io("center", center);
    io("radius", radius);
    io("height", height);
    io("direction", direction);
}

void MeshCollider::Fields(FieldIo& io) {
    Collider::Fields(io);
    io("convex", convex_);
    io("vertices", vertices_);
    io("triangles", triangles_);
    // Reading overwrites vertices and triangles directly, so the flag and the version must change
    // with them for anything that checks either to notice.
    if (io.Reading()) {
        hullDirty_ = true;
        ++version_;
    }
}

// Both velocities are in the list, so a body written while moving gets its motion back when read.
void Rigidbody::Fields(FieldIo& io) {
    io("mass", mass);
    io("drag", drag);
    io("angularDrag", angularDrag);
    io("useGravity", useGravity);
    io("isKinematic", isKinematic_);
    io("detectCollisions", detectCollisions);
    io("constraints", constraints);
    io("centerOfMass", centerOfMass);
    io("velocity", velocity);
    io("angularVelocity", angularVelocity);
}

// Does not go through Collider::Fields, so isTrigger and the material are not stored; the physics
// step and the queries skip wheels before reading either. The spring's members become keys of
// their own, and of each friction only the stiffness is kept.
void WheelCollider::Fields(FieldIo& io) {
    io("center", center);
    io("radius", radius);
    io("mass", mass);
    io("suspensionDistance", suspensionDistance);
    io("wheelDampingRate", wheelDampingRate);
    io("spring", suspensionSpring.spring);
    io("damper", suspensionSpring.damper);
    io("targetPosition", suspensionSpring.targetPosition);
    io("forwardStiffness", forwardFriction.stiffness);
    io("sidewaysStiffness", sidewaysFriction.stiffness);
    io("layerMask", layerMask);
}

// These names are what templates and scene descriptions refer to, so changing one breaks the data
// that uses it.
void Physics::RegisterComponentTypes() {
    ComponentTypes::Register<BoxCollider>("BoxCollider");
    ComponentTypes::Register<SphereCollider>("SphereCollider");
    ComponentTypes::Register<CapsuleCollider>("CapsuleCollider");
    ComponentTypes::Register<MeshCollider>("MeshCollider");
    ComponentTypes::Register<Rigidbody>("Rigidbody");
    ComponentTypes::Register<WheelCollider>("WheelCollider");
}

}  // namespace engine
