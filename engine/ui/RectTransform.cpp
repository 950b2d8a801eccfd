/*
 * Keeps two descriptions of one placement in step: the local position held by Transform and the
 * anchored values held here. Setters run Sync, change a value, then call Apply, which writes the
 * local position and passes a changed rectangle down to the children. Moves made through Transform
 * arrive in Changed, which converts them into an anchored position. applying_ tells the two
 * directions apart.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/FieldIo.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {

namespace {
bool Same(const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
}  // namespace

// Derives the anchored position from the local one, once, on first use. It has to run before
// anchors, pivot or size change, since the derivation needs the values under which the local
// position was set.
void RectTransform::Sync() const {
    if (synced_) return;
    synced_ = true;
    const Vector3 lp = LocalPosition();
    const Vector2 ref = AnchorReference();
    anchored_ = {lp.x - ref.x, lp.y - ref.y};
    lastApplied_ = lp;
}

Rect RectTransform::ParentRect() const {
    if (auto* p = detail::ComponentAs<RectTransform>(Parent())) return p->rect();
    return Rect::Zero();
}

Vector2 RectTransform::AnchorReference() const {
    const Rect pr = ParentRect();
    return {pr.x + Mathf::LerpUnclamped(anchorMin_.x, anchorMax_.x, pivot_.x) * pr.width,
            pr.y + Mathf::LerpUnclamped(anchorMin_.y, anchorMax_.y, pivot_.y) * pr.height};
}

Rect RectTransform::rect() const {
    const Rect pr = ParentRect();
    // Anchors 0 and 1 in a 400 wide parent with sizeDelta -20 give a width of 380. Nothing is
    // cached, so each call climbs through the rect parents.
    const float w = pr.width * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x;
    const float h = pr.height * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y;
    return {-pivot_.x * w, -pivot_.y * h, w, h};
}

void RectTransform::Apply() {
    Sync();
    const Vector2 ref = AnchorReference();
    Vector3 lp = LocalPosition();
    lp.x = ref.x + anchored_.x;
    lp.y = ref.y + anchored_.y;
    // An unchanged position is not written again. The flag makes Changed return early if this
    // write triggers it, which would otherwise start Apply anew.
    if (!Same(lp, LocalPosition())) {
        applying_ = true;
        SetLocalPosition(lp);
        applying_ = false;
    }
    lastApplied_ = lp;
    lastParent_ = Parent();
    const Rect r = rect();
    // Children depend on this rectangle's size and pivot, not on where it lies, so a pure move
    // stops here. Each child repeats the test for its own children.
    if (r != lastRect_) {
        lastRect_ = r;
        const int n = ChildCount();
        for (int i = 0; i < n; ++i)
            if (auto* c = detail::ComponentAs<RectTransform>(GetChild(i))) {
                c->Sync();
                c->Apply();
            }
    }
}

void RectTransform::Changed() {
    Transform::Changed();
    if (applying_) return;
    Sync();
    const Vector3 lp = LocalPosition();
    // A difference from the last position written here means the move came from outside. Without
    // one, as when only the parent changed, the anchored position stays and Apply moves the local
    // position to fit.
    if (!Same(lp, lastApplied_)) {
        // Someone moved the local position (or re-parented keeping the world
        // pose): the anchored position follows.
        const Vector2 ref = AnchorReference();
        anchored_ = {lp.x - ref.x, lp.y - ref.y};
    }
    Apply();
}

void RectTransform::ForceUpdateRectTransforms() {
    // A size of -1 differs from any ordinary rectangle, so Apply reaches the direct children even
    // when nothing changed; deeper levels follow only where a rectangle differs.
    lastRect_ = Rect(0, 0, -1, -1);
    Apply();
}

void RectTransform::SetAnchorMin(Vector2 v) {
    Sync();
    anchorMin_ = v;
    Apply();
}
void RectTransform::SetAnchorMax(Vector2 v) {
    Sync();
    anchorMax_ = v;
    Apply();
}
void RectTransform::SetPivot(Vector2 v) {
    Sync();
    pivot_ = v;
    Apply();
}
Vector2 RectTransform::anchoredPosition() const {
    Sync();
    return anchored_;
}
void RectTransform::SetAnchoredPosition(Vector2 v) {
    Sync();
    anchored_ = v;
    Apply();
}
Vector3 RectTransform::anchoredPosition3D() const {
    Sync();
    return {anchored_.x, anchored_.y, LocalPosition().z};
}
void RectTransform::SetAnchoredPosition3D(Vector3 v) {
    Sync();
    anchored_ = {v.x, v.y};
    Vector3 lp = LocalPosition();
    // The anchored position has no z, so z is written directly. lastApplied_ takes it too, and
    // applying_ keeps Changed from acting before Apply has set x and y.
    if (lp.z != v.z) {
        lp.z = v.z;
        lastApplied_.z = v.z;
        applying_ = true;
        SetLocalPosition(lp);
        applying_ = false;
    }
    Apply();
}
void RectTransform::SetSizeDelta(Vector2 v) {
    Sync();
    sizeDelta_ = v;
    Apply();
}

// With anchored 10, sizeDelta 100 and pivot 0.5, offsetMin is -40 and offsetMax is 60.
Vector2 RectTransform::offsetMin() const {
    Sync();
    return anchored_ - Vector2::Scale(sizeDelta_, pivot_);
}
Vector2 RectTransform::offsetMax() const {
    Sync();
    return anchored_ + Vector2::Scale(sizeDelta_, Vector2::One() - pivot_);
}
void RectTransform::SetOffsetMin(Vector2 v) {
    Sync();
    // Moves one corner while the opposite one stays: raising offsetMin from -40 to -30 at pivot
    // 0.5 shrinks sizeDelta from 100 to 90 and shifts anchored from 10 to 15, which leaves
    // offsetMax at 60.
    const Vector2 offset = v - offsetMin();
    sizeDelta_ -= offset;
    anchored_ += Vector2::Scale(offset, Vector2::One() - pivot_);
    Apply();
}
void RectTransform::SetOffsetMax(Vector2 v) {
    Sync();
    const Vector2 offset = v - offsetMax();
    sizeDelta_ += offset;
    anchored_ += Vector2::Scale(offset, pivot_);
    Apply();
}

void RectTransform::GetLocalCorners(Vector3 corners[4]) const {
    const Rect r = rect();
    corners[0] = {r.xMin(), r.yMin(), 0};
    corners[1] = {r.xMin(), r.yMax(), 0};
    corners[2] = {r.xMax(), r.yMax(), 0};
    corners[3] = {r.xMax(), r.yMin(), 0};
}

void RectTransform::GetWorldCorners(Vector3 corners[4]) const {
    GetLocalCorners(corners);
    const Matrix4x4 m = LocalToWorldMatrix();
    for (int i = 0; i < 4; ++i) corners[i] = m.MultiplyPoint3x4(corners[i]);
}

std::array<Vector3, 4> RectTransform::WorldCorners() const {
    std::array<Vector3, 4> c;
    GetWorldCorners(c.data());
    return c;
}

std::array<Vector3, 4> RectTransform::ScreenCorners() const {
    std::array<Vector3, 4> c = WorldCorners();
    Camera* cam = RectTransformUtility::EventCamera(GetCanvas());
    for (auto& p : c) {
        const Vector2 s = RectTransformUtility::WorldToScreenPoint(cam, p);
        p = {s.x, s.y, 0};
    }
    return c;
}

Rect RectTransform::ScreenRect() const {
    const auto c = ScreenCorners();
    // Starts from a real corner, since starting from zero would stretch the bounds to the screen
    // origin.
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (auto& p : c) {
        x0 = Mathf::Min(x0, p.x);
        x1 = Mathf::Max(x1, p.x);
        y0 = Mathf::Min(y0, p.y);
        y1 = Mathf::Max(y1, p.y);
    }
    return Rect::MinMaxRect(x0, y0, x1, y1);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    Sync();
    const int i = static_cast<int>(axis);
    const Rect pr = ParentRect();
    const float parentSize = i == 0 ? pr.width : pr.height;
    // Takes off what the anchors already contribute: size 300 in a 400 wide parent with anchors
    // 0.25 and 0.75 needs a sizeDelta of 100.
    sizeDelta_[i] = size - parentSize * (anchorMax_[i] - anchorMin_[i]);
    Apply();
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    Sync();
    const int axis = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
    const bool end = edge == Edge::Top || edge == Edge::Right;
    const float anchor = end ? 1.0f : 0.0f;
    anchorMin_[axis] = anchor;
    anchorMax_[axis] = anchor;
    sizeDelta_[axis] = size;
    // The anchored position is that of the pivot, so its share of the size is added to the inset:
    // for size 40, inset 10 and pivot 0.5 it is 30 from the left or bottom edge and -30 from the
    // right or top.
    anchored_[axis] = end ? -inset - size * (1.0f - pivot_[axis]) : inset + size * pivot_[axis];
    Apply();
}

Canvas* RectTransform::GetCanvas() const { return Owner() ? Owner()->GetComponentInParent<Canvas>() : nullptr; }

void RectTransform::Fields(FieldIo& io) {
    Transform::Fields(io);
    // Makes the anchored position valid before it is handed to io. After reading, Apply lets the
    // anchored values decide x and y over the local position.
    Sync();
    io("anchorMin", anchorMin_);
    io("anchorMax", anchorMax_);
    io("pivot", pivot_);
    io("sizeDelta", sizeDelta_);
    io("anchoredPosition", anchored_);
    if (io.Reading()) Apply();
}

}  // namespace engine
