/*
 * A box given by a local centre and size, whose six numbers also tell the base class when its
 * cached world shape is stale.
 */
#pragma once
#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider : public Collider {
public:
    Vector3 center;                 // local
    Vector3 size = Vector3::One();  // local

    physics::Shape WorldShape() const override;
    void Fields(FieldIo& io) override;

protected:
    void ShapeKey(std::vector<float>& key) const override { key.insert(key.end(), {center.x, center.y, center.z, size.x, size.y, size.z}); }
};

}  // namespace engine
