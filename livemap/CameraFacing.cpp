// TheThirdPersonCamera, Look2 and LookAtCamera.
#include <algorithm>
#include <cmath>

#include "engine/app/Log.h"
#include "engine/core/FieldIo.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "livemap/Look2.h"
#include "livemap/LookAtCamera.h"
#include "livemap/TheThirdPersonCamera.h"

using engine::Vector3;

void TheThirdPersonCamera::Fields(engine::FieldIo& io) {
    io("follow", follow);
    io("smooth", smooth);
    io("distanceAway", distanceAway);
    io("distanceUp", distanceUp);
}

// The goal is recomputed from follow's current pose, so the camera trails a moving target. The
// clamp keeps a slow frame from overshooting: with smooth 5, a 0.02 s frame closes a tenth of the
// gap, and a frame of 0.2 s or more lands on the goal.
void TheThirdPersonCamera::LateUpdate() {
    engine::Transform* f = follow.Get();
    if (!f) return;
    engine::Transform* t = GetTransform();
    const Vector3 goal = f->Position() + Vector3::Up() * distanceUp - f->Forward() * distanceAway;
    t->SetPosition(Vector3::Lerp(t->Position(), goal, engine::Mathf::Clamp(engine::Time::DeltaTime() * smooth, 0.0f, 1.0f)));
    t->LookAt(f);
}

// The result goes in steps of 0.01 and stops growing at 150 units: 137 gives 0.274, rounded to
// 0.27, and 400 gives 0.3.
float Look2::ScaleFor(float distance) {
    // Halves to even, as the rounding of the system's maths library.
    return std::nearbyint(std::min(distance / 500.0f, 0.3f) * 100.0f) / 100.0f;
}

void Look2::LateUpdate() {
    engine::Camera* main = engine::Camera::main();
    if (!main) {
        engine::Log::Info("Camera.main=null");
        return;
    }
    // The main camera only fills an empty handle; a camera already set is kept.
    if (!camera) camera = main;
    engine::Camera* cam = camera.Get();
    if (!cam) return;
    engine::Transform* t = GetTransform();
    engine::Transform* c = cam->GetTransform();
    const float s = ScaleFor(Vector3::Distance(t->Position(), c->Position()));
    // Mostly as it was last frame: an unchanged card re-lays nothing.
    t->ScaleLocally(Vector3(s, s, s));
    t->TurnInWorld(engine::Quaternion::LookRotation(c->Forward(), c->Up()));
}

void LookAtCamera::Start() { image = GetComponent<engine::Image>(); }

void LookAtCamera::LateUpdate() {
    engine::Image* img = image.Get();
    engine::Camera* main = engine::Camera::main();
    if (!img || !main) return;
    engine::Transform* t = img->GetTransform();
    engine::Transform* c = main->GetTransform();
    const float s = Look2::ScaleFor(Vector3::Distance(t->Position(), c->Position()));
    // Facing the camera reverses the image's x axis compared with Look2, and the negative x scale
    // turns it back, so the picture is not mirrored.
    t->SetRotation(engine::Quaternion::LookRotation(-c->Forward(), c->Up()));
    t->SetLocalScale(Vector3(-s, s, s));
}
