#pragma once
// The physics world: queries against the enabled colliders, and the step
// that moves rigid bodies, resolves contacts and sends contact callbacks
// (see PhysicsListener). The step runs by itself once per fixed step of the
// current Loop (after FixedUpdate) while `autoSimulation` is on; Simulate()
// runs one by hand.
#include <vector>

#include "engine/math/Mathf.h"
#include "engine/math/Ray.h"
#include "engine/math/Vector3.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/RaycastHit.h"

namespace engine {

class Collider;
class Rigidbody;
class WheelCollider;
class SceneObject;

enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

class Physics {
public:
    static constexpr int IgnoreRaycastLayer = 1 << 2;
    static constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;
    static constexpr int AllLayers = ~0;

    static inline Vector3 gravity{0, -9.81f, 0};
    static inline bool queriesHitTriggers = true;
    // Rays against triangle meshes also hit faces seen from behind.
    static inline bool queriesHitBackfaces = false;
    static inline bool autoSimulation = true;
    static inline float bounceThreshold = 2.0f;  // slower impacts do not bounce
    static inline int solverIterations = 6;

    // Nearest hit along the ray within maxDistance on the masked layers.
    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = Mathf::Infinity, int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = Mathf::Infinity,
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Mathf::Infinity,
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Every hit, nearest first (one per collider).
    static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = Mathf::Infinity,
                                              int layerMask = DefaultRaycastLayers,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                              float maxDistance = Mathf::Infinity,
                                              int layerMask = DefaultRaycastLayers,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Linecast(const Vector3& start, const Vector3& end, RaycastHit& hit,
                         int layerMask = DefaultRaycastLayers);
    // Colliders overlapping the sphere, in the order they were enabled.
    static std::vector<Collider*> OverlapSphere(const Vector3& position, float radius,
                                                int layerMask = AllLayers,
                                                QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool CheckSphere(const Vector3& position, float radius, int layerMask = DefaultRaycastLayers,
                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // Layer pairs and collider pairs that pass through each other.
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);
    static void IgnoreCollision(Collider* a, Collider* b, bool ignore = true);

    // One step of dt seconds: wheels, forces, contacts, poses, callbacks.
    static void Simulate(float dt);

    // A scene's particle systems report through these: `target` is told that
    // a particle of `particleObject` hit it; `particleObject` that its trigger fired.
    static void SendParticleCollision(SceneObject* target, SceneObject* particleObject);
    static void SendParticleTrigger(SceneObject* particleObject);

    // Makes the physics components known by name to templates and scene
    // descriptions ("BoxCollider", "Rigidbody", ...). Call once at start-up.
    static void RegisterComponentTypes();

    // Enabled colliders and bodies (diagnostics and tests).
    static int ColliderCount();
    static int RigidbodyCount();

private:
    friend class Collider;
    friend class Rigidbody;
    static void Register(Collider* c);
    static void Unregister(Collider* c);
    static void Register(Rigidbody* b);
    static void Unregister(Rigidbody* b);
};

}  // namespace engine
