/*
 * Models a ray whose constructor normalizes the direction, so GetPoint's argument is a true
 * distance from the origin.
 */
#pragma once

#include "engine/math/Vector3.h"

namespace engine {

struct Ray {
    Vector3 origin;
    Vector3 direction = Vector3::Forward();  // kept unit length

    constexpr Ray() = default;
    // A direction too short to normalize becomes zero, and GetPoint then always returns the
    // origin.
    Ray(const Vector3& o, const Vector3& d) : origin(o), direction(d.Normalized()) {}
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace engine
