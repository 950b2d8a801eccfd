#pragma once
// Base of the collision shapes. A collider takes part in physics while it is
// enabled on an active object; it belongs to the nearest Rigidbody on its
// object or above it, and is static without one.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Bounds.h"
#include "engine/math/Ray.h"
#include "engine/physics/Geometry.h"
#include "engine/physics/PhysicMaterial.h"

namespace engine {

class Rigidbody;
struct RaycastHit;

class Collider : public Component {
public:
    // Triggers report overlaps (OnTrigger*) and never push anything.
    bool isTrigger = false;
    // Null: the default material (friction 0.6, no bounce).
    std::shared_ptr<PhysicMaterial> sharedMaterial;

    Rigidbody* AttachedRigidbody() const;
    // World-space box around the shape.
    Bounds GetBounds() const;
    // This collider alone; ignores layers and the trigger flag.
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const;
    // Nearest point on (or inside) the shape.
    Vector3 ClosestPoint(const Vector3& position) const;

    // The shape in world space, from the transform as it is now.
    virtual physics::Shape WorldShape() const = 0;
    // The same, rebuilt only when the transform or the shape's values changed.
    const physics::Shape& CachedShape() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Fields(FieldIo& io) override;

protected:
    // The shape's own values (centre, size, ...) for change detection.
    virtual void ShapeKey(std::vector<float>& /*key*/) const {}

private:
    mutable physics::Shape cache_;
    mutable std::vector<float> cacheKey_;
    mutable bool cacheValid_ = false;
};

}  // namespace engine
