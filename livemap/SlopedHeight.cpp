/*
 * Moves a marker down to y 0 over its course point; touching a ramp object stops it, and the
 * centre height worked out from the contact goes into the PQScribe slot numbered by the marker's
 * own name.
 */
#include "livemap/SlopedHeight.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/tween/Tweens.h"
#include "livemap/PQScribe.h"

void SlopedHeight::Start() {
    engine::Tweens::Move(GetTransform(), engine::Vector3(ver.x, 0, ver.z), 1.0f);
}

void SlopedHeight::OnCollisionEnter(const engine::Collision& collision) {
    auto* other = collision.collider.Get();
    if (!other || other->Owner()->Name() != kRampName) return;
    if (auto* body = GetComponent<engine::Rigidbody>()) body->SetKinematic(true);
    // It stays where it touched.
    engine::Tweens::Kill(GetTransform());
    auto* owner = scribe.Get();
    if (!owner) return;
    int index = -1;
    // The whole name has to parse as a slot number: "7" is accepted, while "", "7a" and "-1" leave
    // the scribe's points untouched.
    const std::string& name = Owner()->Name();
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), index);
    if (ec != std::errc() || end != name.data() + name.size() || index < 0 ||
        index >= static_cast<int>(owner->ver.size()))
        return;
    // Where the marker's centre stood at the touch: a fast drop may have
    // carried it into the ramp before the contact was seen.
    float height = GetTransform()->Position().y;
    if (const auto* sphere = GetComponent<engine::SphereCollider>()) {
        const engine::Vector3 scale = GetTransform()->LossyScale();
        // The largest axis scale sizes the sphere: radius 0.5 under scale (1, 2, 1) gives 1, so a
        // contact at y 3 with normal y 0.8 puts the centre at 3.8.
        const float radius = sphere->radius * std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
        for (const engine::ContactPoint& c : collision.contacts)
            if (c.otherCollider.Get() == other && c.normal.y > 0.1f) {
                height = c.point.y + c.normal.y * radius;
                break;
            }
    }
    owner->ver[index] = engine::Vector3(ver.x, height, ver.z);
}
