#pragma once
#include "engine/physics/Collider.h"

namespace engine {

class CapsuleCollider : public Collider {
public:
    Vector3 center;  // local
    float radius = 0.5f;
    float height = 2.0f;  // end to end, caps included
    int direction = 1;    // axis: 0 X, 1 Y, 2 Z

    physics::Shape WorldShape() const override;
    void Fields(FieldIo& io) override;

protected:
    void ShapeKey(std::vector<float>& key) const override { key.insert(key.end(), {center.x, center.y, center.z, radius, height, float(direction)}); }
};

}  // namespace engine
