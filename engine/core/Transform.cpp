/*
 * Works out world poses from local ones and back, and moves objects around the hierarchy. Local
 * position, rotation and scale are the stored truth; each world setter converts its argument into
 * the parent's space, stores the local result and calls Changed(). World reads go through
 * KeepWorld, which refreshes the chain from the root down before its kept values are used. The
 * hierarchy methods work on the child lists held by SceneObject and Scene, so they first need an
 * owner and do nothing or return an empty result without one.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>

#include "engine/app/Log.h"
#include "engine/core/FieldIo.h"
#include "engine/core/Loop.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

namespace engine {

void Transform::SetLocalPositionAndRotation(const Vector3& p, const Quaternion& q) {
    localPosition_ = p;
    localRotation_ = q.Normalized();
    Changed();
}

namespace {
// One counter serves all transforms, so two parents never carry the same stamp. It is raised
// before use, which leaves 0 free to mean "no parent".
std::uint64_t g_worldStamp = 0;
}

void Transform::KeepWorld() const {
    const Transform* p = parent_;
    if (p) p->KeepWorld();
    // Both tests are needed: the flag catches a change to this transform's own local values, the
    // stamp catches a parent that was recomputed or replaced. With parent stamp 7 stored and the
    // parent now at 9, the values are rebuilt even though nothing local changed.
    if (worldKept_ && parentStamp_ == (p ? p->worldStamp_ : 0)) return;
    const Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    worldMatrix_ = p ? p->worldMatrix_ * local : local;
    worldRotation_ = p ? p->worldRotation_ * localRotation_ : localRotation_;
    parentStamp_ = p ? p->worldStamp_ : 0;
    // A fresh stamp makes each child see a mismatch at its own next read, and so passes the change
    // down one level at a time.
    worldStamp_ = ++g_worldStamp;
    worldKept_ = true;
}

Matrix4x4 Transform::LocalToWorldMatrix() const {
    KeepWorld();
    return worldMatrix_;
}

// Goes through the parent's matrix only, so reading a position does not build this transform's own
// matrix.
Vector3 Transform::Position() const {
    Transform* p = Parent();
    return p ? p->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(const Vector3& position) {
    Transform* p = Parent();
    localPosition_ = p ? p->InverseTransformPoint(position) : position;
    Changed();
}

Quaternion Transform::Rotation() const {
    KeepWorld();
    return worldRotation_;
}

void Transform::SetRotation(const Quaternion& rotation) {
    Transform* p = Parent();
    // World rotation is parent * local, so the local one is inverse(parent) * world, in that
    // order. Normalising keeps rounding errors from building up over repeated calls.
    localRotation_ = (p ? Quaternion::Inverse(p->Rotation()) * rotation : rotation).Normalized();
    Changed();
}

namespace {
// Compares bits instead of using ==, so a NaN equals the same NaN and does not count as a change
// every frame, while 0 and -0 count as different.
bool SameBits(const Vector3& a, const Vector3& b) {
    return std::bit_cast<std::uint32_t>(a.x) == std::bit_cast<std::uint32_t>(b.x) &&
           std::bit_cast<std::uint32_t>(a.y) == std::bit_cast<std::uint32_t>(b.y) &&
           std::bit_cast<std::uint32_t>(a.z) == std::bit_cast<std::uint32_t>(b.z);
}
bool SameBits(const Quaternion& a, const Quaternion& b) {
    return SameBits(Vector3(a.x, a.y, a.z), Vector3(b.x, b.y, b.z)) &&
           std::bit_cast<std::uint32_t>(a.w) == std::bit_cast<std::uint32_t>(b.w);
}
}  // namespace

bool Transform::PlaceInWorld(const Vector3& position, const Quaternion& rotation) {
    // The same local values SetPosition and SetRotation would give; the
    // position does not depend on its own rotation, so one notice does for both.
    Transform* p = Parent();
    const Vector3 lp = p ? p->InverseTransformPoint(position) : position;
    const Quaternion lr = (p ? Quaternion::Inverse(p->Rotation()) * rotation : rotation).Normalized();
    // Tested on the local values after conversion, so a follower that asks for the same world pose
    // under a moved parent still gets its update.
    if (SameBits(lp, localPosition_) && SameBits(lr, localRotation_)) return false;
    localPosition_ = lp;
    localRotation_ = lr;
    Changed();
    return true;
}

bool Transform::TurnInWorld(const Quaternion& rotation) {
    Transform* p = Parent();
    const Quaternion lr = (p ? Quaternion::Inverse(p->Rotation()) * rotation : rotation).Normalized();
    if (SameBits(lr, localRotation_)) return false;
    localRotation_ = lr;
    Changed();
    return true;
}

bool Transform::ScaleLocally(const Vector3& scale) {
    if (SameBits(scale, localScale_)) return false;
    SetLocalScale(scale);
    return true;
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    SetPosition(p);
    SetRotation(q);
}

// Multiplies scales axis by axis up to the root on each call; nothing is kept. A parent scale of
// (2, 2, 2) and a local scale of (3, 1, 1) give (6, 2, 2).
Vector3 Transform::LossyScale() const {
    Transform* p = Parent();
    return p ? Vector3::Scale(p->LossyScale(), localScale_) : localScale_;
}

// In Self space the step is turned by the rotation but not scaled, so its length stays in world
// units.
void Transform::Translate(const Vector3& t, Space relativeTo) {
    if (relativeTo == Space::World)
        SetPosition(Position() + t);
    else
        SetPosition(Position() + TransformDirection(t));
}

void Transform::Translate(const Vector3& t, const Transform* relativeTo) {
    SetPosition(Position() + (relativeTo ? relativeTo->TransformDirection(t) : t));
}

// The side of the multiplication picks the axes: on the right the turn is about the object's own
// axes, on the left about the world's.
void Transform::Rotate(const Vector3& euler, Space relativeTo) {
    Quaternion q = Quaternion::Euler(euler);
    if (relativeTo == Space::Self)
        SetLocalRotation(localRotation_ * q);
    else
        SetRotation(q * Rotation());
}

void Transform::Rotate(const Vector3& axis, float angle, Space relativeTo) {
    if (relativeTo == Space::Self)
        SetLocalRotation(localRotation_ * Quaternion::AngleAxis(angle, axis));
    else
        SetRotation(Quaternion::AngleAxis(angle, axis) * Rotation());
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float angle) {
    Quaternion q = Quaternion::AngleAxis(angle, axis);
    // Turns the offset from the pivot. With the pivot at (1, 0, 0) and the object at (3, 0, 0),
    // 180 degrees about Y turns (2, 0, 0) into (-2, 0, 0), and the object lands at (-1, 0, 0).
    SetPosition(point + q * (Position() - point));
    SetRotation(q * Rotation());
}

void Transform::LookAt(const Vector3& target, const Vector3& up) {
    Vector3 d = target - Position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation is left as it is.
    if (d.SqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(d, up));
}

void Transform::LookAt(const Transform* target, const Vector3& up) {
    if (target) LookAt(target->Position(), up);
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    SceneObject* me = Owner();
    if (!me) return;
    SceneObject* np = parent ? parent->Owner() : nullptr;
    if (np == me->parent_) return;
    // IsChildOf is true for the transform itself, so this also refuses making an object its own
    // parent.
    if (parent && parent->IsChildOf(this)) {
        Log::Error("SetParent: \"" + me->Name() + "\" cannot go under its own descendant");
        return;
    }
    // The world pose and active state must be read before detaching, because they depend on the
    // old parent.
    const Vector3 wp = Position();
    const Quaternion wr = Rotation();
    const Vector3 ws = LossyScale();
    const bool wasActive = me->ActiveInHierarchy();
    auto self = me->DetachFromOwner();
    if (!self) return;
    Scene* scene = np ? np->scene_ : me->scene_;
    me->AttachTo(np, scene, std::move(self));
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        Vector3 ps = parent ? parent->LossyScale() : Vector3::One();
        // Undoes the new parent's scale: world 6 under parent 3 gives local 2. A parent axis
        // scaled to nearly 0 cannot be divided out, so the world value is taken over.
        auto div = [](float a, float b) { return std::fabs(b) > 1e-8f ? a / b : a; };
        SetLocalScale({div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)});
    }
    // When the local pose is kept, none of the setters above has run, yet the world pose may
    // differ under the new parent.
    Changed();
    const bool nowActive = me->ActiveInHierarchy();
    if (wasActive != nowActive) me->PropagateActive(nowActive);
}

Transform* Transform::Root() const {
    const Transform* t = this;
    while (Transform* p = t->Parent()) t = p;
    return const_cast<Transform*>(t);
}

int Transform::ChildCount() const { return Owner() ? Owner()->ChildCount() : 0; }

Transform* Transform::GetChild(int index) const {
    SceneObject* c = Owner() ? Owner()->Child(index) : nullptr;
    return c ? c->transform_ : nullptr;
}

Transform* Transform::Find(std::string_view path) const {
    const SceneObject* o = Owner();
    while (o && !path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Empty parts are skipped, so "a//b" and "/a/b" find the same as "a/b". An empty path
        // returns this transform itself.
        if (part.empty()) continue;
        const SceneObject* next = nullptr;
        if (part == "..") {
            next = o->parent_;
        } else {
            // Among children of the same name the first in sibling order wins. Without a match
            // next stays null, which ends the walk with a null result.
            for (auto& c : o->children_)
                if (c->Name() == part) {
                    next = c.get();
                    break;
                }
        }
        o = next;
    }
    return o ? o->transform_ : nullptr;
}

Transform* Transform::FindDeep(std::string_view name) const {
    SceneObject* o = Owner() ? Owner()->FindDescendant(name, true) : nullptr;
    return o ? o->transform_ : nullptr;
}

bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->Parent())
        if (t == ancestor) return true;
    return false;
}

// Also gives 0 when there is no owner or scene, so 0 alone does not prove a first place.
int Transform::SiblingIndex() const {
    SceneObject* me = Owner();
    if (!me || !me->scene_) return 0;
    auto& list = me->parent_ ? me->parent_->children_ : me->scene_->roots_;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == me) return static_cast<int>(i);
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    SceneObject* me = Owner();
    if (!me || !me->scene_) return;
    auto& list = me->parent_ ? me->parent_->children_ : me->scene_->roots_;
    const int from = SiblingIndex();
    index = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    if (index == from) return;
    auto self = std::move(list[static_cast<std::size_t>(from)]);
    list.erase(list.begin() + from);
    // The index counts places after the removal, so it is the final one: moving A in A B C D to 2
    // leaves B C D, then gives B C A D.
    list.insert(list.begin() + index, std::move(self));
    SceneObject::StructureChanged();
    Changed();
}

void Transform::SetAsLastSibling() {
    SceneObject* me = Owner();
    if (!me || !me->scene_) return;
    auto& list = me->parent_ ? me->parent_->children_ : me->scene_->roots_;
    SetSiblingIndex(static_cast<int>(list.size()) - 1);
}

void Transform::DetachChildren() {
    while (ChildCount() > 0) GetChild(ChildCount() - 1)->SetParent(nullptr, true);
}

void Transform::Fields(FieldIo& io) {
    io("position", localPosition_);
    // A rotation of three numbers is read as Euler angles; other forms, and all writing, go
    // through the quaternion.
    if (io.Reading() && io.Data().contains("rotation") && io.Data()["rotation"].is_array() &&
        io.Data()["rotation"].size() == 3) {
        Vector3 euler = io.Data()["rotation"].get<Vector3>();
        localRotation_ = Quaternion::Euler(euler);
    } else {
        io("rotation", localRotation_);
    }
    io("scale", localScale_);
    if (io.Reading()) {
        // Data may hold a quaternion of any length, such as 0, 0, 0, 2, which becomes 0, 0, 0, 1
        // here.
        localRotation_ = localRotation_.Normalized();
        Changed();
    }
}

}  // namespace engine
