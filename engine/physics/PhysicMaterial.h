#pragma once
// Surface of a collider: friction and bounce, shared between colliders.
#include <string>

namespace engine {

enum class PhysicMaterialCombine { Average, Minimum, Multiply, Maximum };

struct PhysicMaterial {
    std::string name;
    float dynamicFriction = 0.6f;
    float staticFriction = 0.6f;
    float bounciness = 0.0f;
    PhysicMaterialCombine frictionCombine = PhysicMaterialCombine::Average;
    PhysicMaterialCombine bounceCombine = PhysicMaterialCombine::Average;

    PhysicMaterial() = default;
    explicit PhysicMaterial(std::string n) : name(std::move(n)) {}

    // Two surfaces' values; the larger combine mode of the two wins.
    static float Combine(float a, PhysicMaterialCombine ma, float b, PhysicMaterialCombine mb) {
        PhysicMaterialCombine m = static_cast<int>(ma) > static_cast<int>(mb) ? ma : mb;
        switch (m) {
            case PhysicMaterialCombine::Minimum: return a < b ? a : b;
            case PhysicMaterialCombine::Multiply: return a * b;
            case PhysicMaterialCombine::Maximum: return a > b ? a : b;
            default: return (a + b) * 0.5f;
        }
    }
};

}  // namespace engine
