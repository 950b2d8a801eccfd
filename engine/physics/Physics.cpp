/*
 * Keeps one shared list of colliders and rigid bodies and answers ray and sphere queries by
 * testing each listed collider in turn, with no spatial index. Registering a component also hooks
 * the step into the current Loop, and the hook goes once both lists are empty. A step finds the
 * touching pairs, corrects the velocities of the solid ones, advances the bodies, pushes overlaps
 * apart and only then calls listeners. The pairs kept from the previous step decide whether a
 * contact is reported as entered, staying or ended.
 */
#include "engine/physics/Physics.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "engine/core/Loop.h"
#include "engine/core/SafeCall.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsListener.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

namespace engine {

namespace {

using PairKey = std::pair<int, int>;  // instance ids, lower first

// What one touching pair carries through a step and into the next. It holds handles because either
// collider can be destroyed between the step that recorded the contact and the one that reports
// its exit.
struct PairState {
    Handle<Collider> a, b;
    bool trigger = false;
    physics::Contact contact;  // normal from a to b
    Vector3 relativeVelocity;  // a's minus b's
    // Sum of the normal impulses over the solver passes, friction left out. Stays 0 for triggers,
    // which are not solved.
    float impulse = 0;
};

struct World {
    std::vector<Collider*> colliders;
    std::vector<Rigidbody*> bodies;
    // The loop holding the step callback, or null; hookId means something only while this is set.
    Loop* hooked = nullptr;
    int hookId = 0;
    std::array<std::uint32_t, 32> ignoredLayers{};  // bit j of [i]: layers i and j pass through
    std::set<PairKey> ignoredPairs;
    std::map<PairKey, PairState> pairs;  // touching after the last step
};

// Built on first use, so a component that registers early does not depend on the initialisation
// order of statics in other files.
World& W() {
    static World w;
    return w;
}

// Adds the step callback at most once per loop. With no current loop nothing is hooked, and the
// next registration tries again.
void EnsureHooked() {
    World& w = W();
    Loop* loop = Loop::CurrentOrNull();
    if (!loop || w.hooked == loop) return;
    w.hooked = loop;
    w.hookId = loop->AfterFixedStep().Add([] {
        // The flag is read at every fixed step, so switching autoSimulation takes effect without
        // hooking again.
        if (Physics::autoSimulation) Physics::Simulate(Time::FixedDeltaTime());
    });
}

void UnhookIfIdle() {
    World& w = W();
    if (!w.colliders.empty() || !w.bodies.empty() || !w.hooked) return;
    // The stored loop is used only if it is still the current one; otherwise the pointer is just
    // dropped.
    if (Loop::CurrentOrNull() == w.hooked) w.hooked->AfterFixedStep().Remove(w.hookId);
    w.hooked = nullptr;
    // Contacts forgotten here get no exit callback later.
    w.pairs.clear();
}

// Gives the same key whichever way round the colliders come: ids 7 and 3 make (3, 7) in both
// orders.
PairKey KeyOf(const Collider* a, const Collider* b) {
    int x = a->InstanceId(), y = b->InstanceId();
    return x < y ? PairKey{x, y} : PairKey{y, x};
}

bool Dynamic(const Rigidbody* rb) { return rb && !rb->IsKinematic(); }

bool HitsTriggers(QueryTriggerInteraction q) {
    return q == QueryTriggerInteraction::Collide ||
           (q == QueryTriggerInteraction::UseGlobal && Physics::queriesHitTriggers);
}

// Shared filter of all queries. Wheels are never found by them, and layers outside 0 to 31 match
// no mask.
bool Queryable(Collider* c, int layerMask, QueryTriggerInteraction q) {
    if (!c->IsActiveAndEnabled()) return false;
    if (dynamic_cast<WheelCollider*>(c)) return false;
    if (c->isTrigger && !HitsTriggers(q)) return false;
    int layer = c->Owner()->Layer();
    // Tested against zero, not for being positive, since the bit of layer 31 makes the int
    // negative. Layer 2 gives 4, the bit DefaultRaycastLayers leaves out.
    return layer >= 0 && layer < 32 && (layerMask & int(1u << layer)) != 0;
}

// One collider's entry in a step. rb is null for a collider without a body, and shape has to stay
// valid until the pair loop is done.
struct Body {
    Collider* collider;
    Rigidbody* rb;
    const physics::Shape* shape;
};

const PhysicMaterial& MaterialOf(const Collider* c) {
    static const PhysicMaterial kDefault;
    return c->sharedMaterial ? *c->sharedMaterial : kDefault;
}

// Components on the collider's object, and on its body's object when that differs.
std::vector<Handle<Component>> ListenersOf(Collider* c) {
    // Handles, because a callback may destroy listeners that are still waiting for their turn.
    std::vector<Handle<Component>> out;
    auto add = [&](SceneObject* o) {
        if (!o) return;
        for (auto* comp : o->GetComponents<Component>())
            if (dynamic_cast<PhysicsListener*>(comp)) out.emplace_back(comp);
    };
    add(c->Owner());
    if (auto* rb = c->AttachedRigidbody(); rb && rb->Owner() != c->Owner()) add(rb->Owner());
    return out;
}

enum class Phase { Enter, Stay, Exit };

// Tells both sides of a pair, a's listeners before b's, with the data turned round so that each
// side sees itself as self.
void Deliver(const PairState& p, Phase phase) {
    Collider* a = p.a.Get();
    Collider* b = p.b.Get();
    if (!a || !b) return;  // the other side is gone: nothing to name
    for (int side = 0; side < 2; ++side) {
        Collider* self = side == 0 ? a : b;
        Collider* other = side == 0 ? b : a;
        Collision collision;
        if (!p.trigger) {
            Rigidbody* orb = other->AttachedRigidbody();
            collision.collider = Handle<Collider>(other);
            collision.rigidbody = Handle<Rigidbody>(orb);
            collision.gameObject = Handle<SceneObject>(orb ? orb->Owner() : other->Owner());
            // The stored normal runs from a to b, so it is flipped for a. The impulse below then
            // points the way self was pushed, and the relative velocity is self's minus the
            // other's.
            Vector3 n = side == 0 ? -p.contact.normal : p.contact.normal;  // towards self
            collision.relativeVelocity = side == 0 ? p.relativeVelocity : -p.relativeVelocity;
            collision.impulse = n * p.impulse;
            collision.contacts.push_back(
                {p.contact.point, n, -p.contact.depth, Handle<Collider>(self), Handle<Collider>(other)});
        }
        for (auto& h : ListenersOf(self)) {
            Component* comp = h.Get();
            if (!comp || !comp->IsActiveAndEnabled()) continue;
            if (!p.a.Get() || !p.b.Get()) return;  // a callback destroyed one side
            auto* l = dynamic_cast<PhysicsListener*>(comp);
            if (p.trigger) {
                switch (phase) {
                    case Phase::Enter: SafeCall(comp, "OnTriggerEnter", [&] { l->OnTriggerEnter(other); }); break;
                    case Phase::Stay: SafeCall(comp, "OnTriggerStay", [&] { l->OnTriggerStay(other); }); break;
                    case Phase::Exit: SafeCall(comp, "OnTriggerExit", [&] { l->OnTriggerExit(other); }); break;
                }
            } else {
                switch (phase) {
                    case Phase::Enter:
                        SafeCall(comp, "OnCollisionEnter", [&] { l->OnCollisionEnter(collision); });
                        break;
                    case Phase::Stay: SafeCall(comp, "OnCollisionStay", [&] { l->OnCollisionStay(collision); }); break;
                    case Phase::Exit: SafeCall(comp, "OnCollisionExit", [&] { l->OnCollisionExit(collision); }); break;
                }
            }
        }
    }
}

}  // namespace

void Physics::Register(Collider* c) {
    auto& v = W().colliders;
    // A second entry would make the collider meet itself in the pair loop and show up twice in
    // queries.
    if (std::find(v.begin(), v.end(), c) == v.end()) v.push_back(c);
    // Also runs for a collider already listed, so a world filled before a Loop existed can still
    // get hooked.
    EnsureHooked();
}

void Physics::Unregister(Collider* c) {
    auto& v = W().colliders;
    std::erase(v, c);
    UnhookIfIdle();
}

void Physics::Register(Rigidbody* b) {
    auto& v = W().bodies;
    if (std::find(v.begin(), v.end(), b) == v.end()) v.push_back(b);
    EnsureHooked();
}

void Physics::Unregister(Rigidbody* b) {
    std::erase(W().bodies, b);
    UnhookIfIdle();
}

int Physics::ColliderCount() { return int(W().colliders.size()); }
int Physics::RigidbodyCount() { return int(W().bodies.size()); }

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask,
                                            QueryTriggerInteraction triggers) {
    std::vector<RaycastHit> hits;
    std::vector<Collider*> snapshot = W().colliders;
    for (Collider* c : snapshot) {
        if (!Queryable(c, layerMask, triggers)) continue;
        RaycastHit h;
        if (c->Raycast(ray, h, maxDistance)) hits.push_back(std::move(h));
    }
    // Stable, so hits at equal distance stay in registration order.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RaycastHit& x, const RaycastHit& y) { return x.distance < y.distance; });
    return hits;
}

std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                            int layerMask, QueryTriggerInteraction triggers) {
    if (direction.SqrMagnitude() == 0) return {};
    return RaycastAll(Ray(origin, direction), maxDistance, layerMask, triggers);
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    bool any = false;
    std::vector<Collider*> snapshot = W().colliders;
    for (Collider* c : snapshot) {
        if (!Queryable(c, layerMask, triggers)) continue;
        RaycastHit h;
        // The strict comparison lets the first registered collider win a tie, the same one
        // RaycastAll puts first. Without a hit the caller's `hit` is left as it was.
        if (c->Raycast(ray, h, maxDistance) && (!any || h.distance < hit.distance)) {
            hit = std::move(h);
            any = true;
        }
    }
    return any;
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask, QueryTriggerInteraction triggers) {
    if (direction.SqrMagnitude() == 0) return false;
    return Raycast(Ray(origin, direction), hit, maxDistance, layerMask, triggers);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

bool Physics::Linecast(const Vector3& start, const Vector3& end, RaycastHit& hit, int layerMask) {
    Vector3 d = end - start;
    // Equal end points give a zero direction, which Raycast answers with false.
    return Raycast(start, d, hit, d.Magnitude(), layerMask);
}

std::vector<Collider*> Physics::OverlapSphere(const Vector3& position, float radius, int layerMask,
                                              QueryTriggerInteraction triggers) {
    std::vector<Collider*> out;
    physics::Shape probe = physics::MakeSphere(position, radius);
    std::vector<Collider*> snapshot = W().colliders;
    for (Collider* c : snapshot) {
        if (!Queryable(c, layerMask, triggers)) continue;
        const physics::Shape& s = c->CachedShape();
        physics::Contact contact;
        // A collider without a shape never counts. Otherwise either test is enough, and the
        // distance test includes the border: with radius 2, a closest point exactly 2 away gives 4
        // <= 4.
        bool inside = s.kind != physics::ShapeKind::None &&
                      (physics::Collide(probe, s, contact) ||
                       (physics::ClosestPoint(s, position) - position).SqrMagnitude() <= radius * radius);
        if (inside) out.push_back(c);
    }
    return out;
}

// Builds the whole overlap list, so it costs as much as OverlapSphere. Its default mask leaves out
// IgnoreRaycastLayer, while OverlapSphere's takes all layers.
bool Physics::CheckSphere(const Vector3& position, float radius, int layerMask, QueryTriggerInteraction triggers) {
    return !OverlapSphere(position, radius, layerMask, triggers).empty();
}

// Sets or clears both bits, keeping the table symmetric so that the step can look a pair up in
// either order. Out-of-range layers are refused, since shifting a 32-bit value by 32 or more is
// undefined. Queries do not look at this table.
void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
    if (layer1 < 0 || layer1 > 31 || layer2 < 0 || layer2 > 31) return;
    auto& m = W().ignoredLayers;
    if (ignore) {
        m[layer1] |= 1u << layer2;
        m[layer2] |= 1u << layer1;
    } else {
        m[layer1] &= ~(1u << layer2);
        m[layer2] &= ~(1u << layer1);
    }
}

bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
    if (layer1 < 0 || layer1 > 31 || layer2 < 0 || layer2 > 31) return false;
    return (W().ignoredLayers[layer1] >> layer2) & 1u;
}

// The pair is remembered by instance ids and outlives Unregister, so it still holds after a
// collider is disabled and enabled again. A pair ignored while touching gets its exit in the next
// step.
void Physics::IgnoreCollision(Collider* a, Collider* b, bool ignore) {
    if (!a || !b) return;
    if (ignore)
        W().ignoredPairs.insert(KeyOf(a, b));
    else
        W().ignoredPairs.erase(KeyOf(a, b));
}

// The order matters: wheels and Integrate act on the bodies before contacts are found, the solver
// corrects velocities before Advance uses them, and listeners run last, when no raw pointer into
// this step's lists is needed any more.
void Physics::Simulate(float dt) {
    if (dt <= 0) return;
    World& w = W();
    std::optional<Loop::Guard> guard;
    if (Loop* loop = Loop::CurrentOrNull()) guard.emplace(*loop);

    // Wheels push their bodies first.
    std::map<Rigidbody*, int> wheelCount;
    // All wheels are counted before the first one runs, because each is told how many wheels its
    // body has in total.
    std::vector<Handle<WheelCollider>> wheels;
    for (Collider* c : std::vector<Collider*>(w.colliders))
        if (auto* wc = dynamic_cast<WheelCollider*>(c); wc && wc->IsActiveAndEnabled()) {
            wheels.emplace_back(wc);
            ++wheelCount[wc->AttachedRigidbody()];
        }
    for (auto& h : wheels)
        if (auto* wc = h.Get()) wc->Simulate(dt, wheelCount[wc->AttachedRigidbody()]);

    std::vector<Rigidbody*> bodies;
    for (Rigidbody* rb : w.bodies)
        if (rb->IsActiveAndEnabled()) bodies.push_back(rb);
    for (Rigidbody* rb : bodies) rb->Integrate(dt);

    // Contacts as things stand after the frame's own moves.
    std::vector<Body> all;
    for (Collider* c : w.colliders) {
        if (!c->IsActiveAndEnabled() || dynamic_cast<WheelCollider*>(c)) continue;
        Rigidbody* rb = c->AttachedRigidbody();
        // Such a body's colliders drop out of contacts, so pairs that touched before end with an
        // exit. Queries still find them.
        if (rb && !rb->detectCollisions) continue;
        const physics::Shape& s = c->CachedShape();
        if (s.kind == physics::ShapeKind::None) continue;
        all.push_back({c, rb, &s});
    }
    std::map<PairKey, PairState> touching;
    std::vector<PairState*> solid;
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j) {
            Body& A = all[i];
            Body& B = all[j];
            // Parts of one compound body do not collide with each other. Two null bodies pass here
            // and are dropped by the next test.
            if (A.rb && A.rb == B.rb) continue;
            bool trigger = A.collider->isTrigger || B.collider->isTrigger;
            // A trigger pair needs a body on either side, kinematic or not; a solid pair needs a
            // dynamic one. A kinematic body therefore sets off a trigger without a body but makes
            // no contact with a plain wall.
            if (trigger ? (!A.rb && !B.rb) : (!Dynamic(A.rb) && !Dynamic(B.rb))) continue;
            if (GetIgnoreLayerCollision(A.collider->Owner()->Layer(), B.collider->Owner()->Layer())) continue;
            PairKey key = KeyOf(A.collider, B.collider);
            if (w.ignoredPairs.count(key)) continue;
            physics::Contact contact;
            if (!physics::Collide(*A.shape, *B.shape, contact)) continue;
            // Store with the lower id first so the key and the normal agree.
            bool swap = A.collider->InstanceId() > B.collider->InstanceId();
            PairState st;
            st.a = Handle<Collider>(swap ? B.collider : A.collider);
            st.b = Handle<Collider>(swap ? A.collider : B.collider);
            st.trigger = trigger;
            st.contact = contact;
            if (swap) st.contact.normal = -contact.normal;
            auto* ra = st.a->AttachedRigidbody();
            auto* rbb = st.b->AttachedRigidbody();
            // Taken before the solver runs, so listeners get the speed of the impact and not what
            // is left after it.
            st.relativeVelocity = (ra ? ra->velocity : Vector3::Zero()) - (rbb ? rbb->velocity : Vector3::Zero());
            auto [it, added] = touching.emplace(key, std::move(st));
            // Pointers into a std::map stay valid while more pairs are inserted; a vector would
            // move its elements.
            if (added && !trigger) solid.push_back(&it->second);
        }

    // Velocities: no approach along the normal, bounce, Coulomb friction.
    for (int iter = 0; iter < std::max(1, solverIterations); ++iter)
        for (PairState* p : solid) {
            Collider* ca = p->a.Get();
            Collider* cb = p->b.Get();
            Rigidbody* ra = ca->AttachedRigidbody();
            Rigidbody* rb = cb->AttachedRigidbody();
            // Inverse mass, with 0 standing for a side that cannot be pushed. The lower limit on
            // mass avoids dividing by zero.
            float ia = Dynamic(ra) ? 1.0f / std::max(ra->mass, 1e-7f) : 0.0f;
            float ib = Dynamic(rb) ? 1.0f / std::max(rb->mass, 1e-7f) : 0.0f;
            if (ia + ib == 0) continue;
            Vector3 n = p->contact.normal;
            Vector3 va = ia > 0 ? ra->velocity : Vector3::Zero();
            Vector3 vb = ib > 0 ? rb->velocity : Vector3::Zero();
            Vector3 rel = vb - va;
            float vn = Vector3::Dot(rel, n);
            // The sides are already separating or at rest along the normal; an impulse here would
            // pull them together.
            if (vn >= 0) continue;
            const PhysicMaterial& ma = MaterialOf(ca);
            const PhysicMaterial& mb = MaterialOf(cb);
            // Bounce belongs to the first pass only, so later passes just remove the approach that
            // other contacts brought back. Impacts below bounceThreshold get none, which lets
            // bodies come to rest.
            float e = iter == 0 && -vn >= bounceThreshold
                          ? PhysicMaterial::Combine(ma.bounciness, ma.bounceCombine, mb.bounciness, mb.bounceCombine)
                          : 0.0f;
            // Example: a ball of mass 1 hits a fixed floor at speed 5 with e = 0.5. vn is -5, j is
            // 1.5 * 5 / 1 = 7.5, and the ball leaves at 2.5.
            float j = -(1 + e) * vn / (ia + ib);
            p->impulse += j;
            Vector3 tangent = rel - n * vn;
            float vt = tangent.Magnitude();
            Vector3 change = n * j;
            if (vt > 1e-7f) {
                float us = PhysicMaterial::Combine(ma.staticFriction, ma.frictionCombine, mb.staticFriction,
                                                   mb.frictionCombine);
                float ud = PhysicMaterial::Combine(ma.dynamicFriction, ma.frictionCombine, mb.dynamicFriction,
                                                   mb.frictionCombine);
                float jt = vt / (ia + ib);  // what stops the sliding outright
                // Static friction holds if it can, otherwise dynamic friction slows the slide.
                // With mass 1 against a fixed side, j = 4 and both values 0.6, a slide of 2 stops,
                // since 2 <= 2.4; a slide of 3 needs too much, gets 2.4 and goes on at 0.6.
                if (jt > us * j) jt = ud * j;
                change -= tangent / vt * jt;
            }
            // Opposite signs, because `change` acts along the normal from a to b.
            if (ia > 0) ra->velocity -= change * ia;
            if (ib > 0) rb->velocity += change * ib;
        }

    for (Rigidbody* rb : bodies) rb->Advance(dt);

    // Push overlapping bodies apart, leaving a little overlap so contacts persist.
    constexpr float kSlop = 0.005f;
    for (PairState* p : solid) {
        Collider* ca = p->a.Get();
        Collider* cb = p->b.Get();
        Rigidbody* ra = ca->AttachedRigidbody();
        Rigidbody* rb = cb->AttachedRigidbody();
        float ia = Dynamic(ra) ? 1.0f / std::max(ra->mass, 1e-7f) : 0.0f;
        float ib = Dynamic(rb) ? 1.0f / std::max(rb->mass, 1e-7f) : 0.0f;
        // This depth was measured before Advance and is not measured again.
        float depth = p->contact.depth - kSlop;
        if (ia + ib == 0 || depth <= 0) continue;
        // Lighter bodies move further. Depth 0.025 less the slop is 0.02; with masses 1 and 3 the
        // inverse masses add up to 4/3, so move is 0.015 and the sides shift by 0.015 and 0.005.
        Vector3 move = p->contact.normal * (depth / (ia + ib));
        auto shift = [](Rigidbody* body, Vector3 d) {
            // The share of a frozen axis is lost, not handed to the other body.
            if (body->constraints & RigidbodyConstraints::FreezePositionX) d.x = 0;
            if (body->constraints & RigidbodyConstraints::FreezePositionY) d.y = 0;
            if (body->constraints & RigidbodyConstraints::FreezePositionZ) d.z = 0;
            Transform* t = body->GetTransform();
            t->SetPosition(t->Position() + d);
        };
        if (ia > 0) shift(ra, -move * ia);
        if (ib > 0) shift(rb, move * ib);
    }

    // Callbacks: enter and stay for what touches now, exit for what stopped.
    std::map<PairKey, PairState> previous = std::move(w.pairs);
    // Stored before any callback runs, so a Simulate called from a listener compares with this
    // step. The events are copies and do not change if w.pairs does.
    w.pairs = touching;
    std::vector<std::pair<PairState, Phase>> events;
    for (auto& [key, st] : touching) events.push_back({st, previous.count(key) ? Phase::Stay : Phase::Enter});
    for (auto& [key, st] : previous)
        if (!touching.count(key)) events.push_back({st, Phase::Exit});
    for (auto& [st, phase] : events) Deliver(st, phase);
}

// Tells listeners on the target object only, not on its body's object as contacts do. The particle
// object may be null, and its handle is resolved again for each listener.
void Physics::SendParticleCollision(SceneObject* target, SceneObject* particleObject) {
    if (!target) return;
    Handle<SceneObject> other(particleObject);
    std::vector<Handle<Component>> comps;
    for (auto* c : target->GetComponents<Component>())
        if (dynamic_cast<PhysicsListener*>(c)) comps.emplace_back(c);
    for (auto& h : comps)
        if (auto* c = h.Get(); c && c->IsActiveAndEnabled())
            SafeCall(c, "OnParticleCollision",
                     [&] { dynamic_cast<PhysicsListener*>(c)->OnParticleCollision(other.Get()); });
}

// Goes to the listeners on the emitting object itself and names no other side.
void Physics::SendParticleTrigger(SceneObject* particleObject) {
    if (!particleObject) return;
    std::vector<Handle<Component>> comps;
    for (auto* c : particleObject->GetComponents<Component>())
        if (dynamic_cast<PhysicsListener*>(c)) comps.emplace_back(c);
    for (auto& h : comps)
        if (auto* c = h.Get(); c && c->IsActiveAndEnabled())
            SafeCall(c, "OnParticleTrigger", [&] { dynamic_cast<PhysicsListener*>(c)->OnParticleTrigger(); });
}

}  // namespace engine
