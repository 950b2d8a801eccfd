#pragma once
// Position, rotation and scale of a SceneObject relative to its parent, plus
// the hierarchy seen from the transform side. Every object has exactly one
// (a UI rect transform replaces it through AddComponent<RectTransform>()).
// World matrix and rotation are kept once computed. A change drops only the
// changed transform's own values; a descendant's are checked against the
// stamp of its parent's at the next read, so moving an object does not walk
// its subtree.
#include <cstdint>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

enum class Space { World, Self };

class Transform : public Component {
public:
    // Local pose.
    Vector3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(const Vector3& p) { localPosition_ = p; Changed(); }
    Quaternion LocalRotation() const { return localRotation_; }
    void SetLocalRotation(const Quaternion& q) { localRotation_ = q.Normalized(); Changed(); }
    Vector3 LocalEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(const Vector3& degrees) { SetLocalRotation(Quaternion::Euler(degrees)); }
    Vector3 LocalScale() const { return localScale_; }
    void SetLocalScale(const Vector3& s) { localScale_ = s; Changed(); }
    void SetLocalPositionAndRotation(const Vector3& p, const Quaternion& q);

    // World pose.
    Vector3 Position() const;
    void SetPosition(const Vector3& p);
    Quaternion Rotation() const;
    void SetRotation(const Quaternion& q);
    Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
    void SetEulerAngles(const Vector3& degrees) { SetRotation(Quaternion::Euler(degrees)); }
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
    // For followers that place themselves again every frame: as
    // SetPositionAndRotation, SetRotation and SetLocalScale, but when the local
    // values that give are bit for bit the ones it has, nothing changes (no
    // change notice, no rectangle update). True when something changed.
    bool PlaceInWorld(const Vector3& p, const Quaternion& q);
    bool TurnInWorld(const Quaternion& q);
    bool ScaleLocally(const Vector3& s);
    // World scale, exact without rotated non-uniform scale in the chain.
    Vector3 LossyScale() const;

    Vector3 Forward() const { return Rotation() * Vector3::Forward(); }
    Vector3 Right() const { return Rotation() * Vector3::Right(); }
    Vector3 Up() const { return Rotation() * Vector3::Up(); }
    void SetForward(const Vector3& forward) { SetRotation(Quaternion::LookRotation(forward)); }
    void SetUp(const Vector3& up) { SetRotation(Quaternion::FromToRotation(Vector3::Up(), up)); }
    void SetRight(const Vector3& right) { SetRotation(Quaternion::FromToRotation(Vector3::Right(), right)); }

    Matrix4x4 LocalToWorldMatrix() const;
    Matrix4x4 WorldToLocalMatrix() const { return LocalToWorldMatrix().Inverse(); }

    Vector3 TransformPoint(const Vector3& p) const { return LocalToWorldMatrix().MultiplyPoint3x4(p); }
    Vector3 InverseTransformPoint(const Vector3& p) const { return WorldToLocalMatrix().MultiplyPoint3x4(p); }
    // Rotation only.
    Vector3 TransformDirection(const Vector3& d) const { return Rotation() * d; }
    Vector3 InverseTransformDirection(const Vector3& d) const { return Quaternion::Inverse(Rotation()) * d; }
    // Rotation and scale.
    Vector3 TransformVector(const Vector3& v) const { return LocalToWorldMatrix().MultiplyVector(v); }
    Vector3 InverseTransformVector(const Vector3& v) const { return WorldToLocalMatrix().MultiplyVector(v); }

    void Translate(const Vector3& translation, Space relativeTo = Space::Self);
    void Translate(const Vector3& translation, const Transform* relativeTo);
    void Rotate(const Vector3& eulerDegrees, Space relativeTo = Space::Self);
    void Rotate(const Vector3& axis, float angleDegrees, Space relativeTo = Space::Self);
    void RotateAround(const Vector3& point, const Vector3& axis, float angleDegrees);
    void LookAt(const Vector3& worldPosition, const Vector3& worldUp = Vector3::Up());
    void LookAt(const Transform* target, const Vector3& worldUp = Vector3::Up());

    // Hierarchy.
    Transform* Parent() const { return parent_; }
    // Moves this object under `parent` (nullptr: to the root of its scene).
    // worldPositionStays keeps the world pose; otherwise the local pose is kept.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* Root() const;
    int ChildCount() const;
    Transform* GetChild(int index) const;
    // Child by name or by path "a/b/c" (inactive children included).
    Transform* Find(std::string_view path) const;
    // Depth-first search of all descendants by name (inactive included).
    Transform* FindDeep(std::string_view name) const;
    bool IsChildOf(const Transform* ancestor) const;  // true for itself too
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    void DetachChildren();

    // Set whenever the pose changes; cleared by whoever reads it.
    bool HasChanged() const { return hasChanged_; }
    void SetHasChanged(bool v) { hasChanged_ = v; }

    void Fields(FieldIo& io) override;

protected:
    // Called after any local pose change (RectTransform hooks layout here).
    virtual void Changed() {
        hasChanged_ = true;
        worldKept_ = false;
    }

private:
    friend class SceneObject;
    // Brings the kept world matrix and rotation up to date: the parent's first,
    // then its own when they were dropped or made from older parent values.
    void KeepWorld() const;
    Transform* parent_ = nullptr;  // the parent object's transform, set by SceneObject
    Vector3 localPosition_ = Vector3::Zero();
    Quaternion localRotation_ = Quaternion::Identity();
    Vector3 localScale_ = Vector3::One();
    bool hasChanged_ = true;
    mutable bool worldKept_ = false;
    mutable std::uint64_t worldStamp_ = 0;   // unique per computation of the kept values
    mutable std::uint64_t parentStamp_ = 0;  // the parent's worldStamp_ they were made from
    mutable Matrix4x4 worldMatrix_;
    mutable Quaternion worldRotation_;
};

}  // namespace engine
