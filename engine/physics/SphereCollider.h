#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// Scaled by the largest axis of the object's world scale.
class SphereCollider : public Collider {
public:
    Vector3 center;  // local
    float radius = 0.5f;

    physics::Shape WorldShape() const override;
    void Fields(FieldIo& io) override;

protected:
    void ShapeKey(std::vector<float>& key) const override { key.insert(key.end(), {center.x, center.y, center.z, radius}); }
};

}  // namespace engine
