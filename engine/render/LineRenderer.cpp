/*
 * Stores a polyline's points and answers questions about it: width and colour at a position along
 * it, its points in world space, and its box in local space. The points are kept exactly as given,
 * and useWorldSpace decides only how they are read: WorldPositions transforms them when they are
 * local, while localBounds transforms them back when they are world positions. Fields passes the
 * same state through a FieldIo, after the base class has handled its own.
 */
#include "engine/render/LineRenderer.h"

#include <algorithm>
#include <string>

#include "engine/app/Log.h"
#include "engine/core/FieldIo.h"
#include "engine/core/Transform.h"

namespace engine {

void LineRenderer::SetPositionCount(int count) { positions_.resize(static_cast<std::size_t>(std::max(0, count))); }

void LineRenderer::SetPosition(int index, const Vector3& position) {
    if (index < 0 || index >= positionCount()) {
        Log::Error("LineRenderer.SetPosition: index " + std::to_string(index) + " out of bounds (" +
                   std::to_string(positionCount()) + " points)");
        return;
    }
    positions_[static_cast<std::size_t>(index)] = position;
}

Vector3 LineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= positionCount()) return Vector3::Zero();
    return positions_[static_cast<std::size_t>(index)];
}

void LineRenderer::SetPositions(std::vector<Vector3> positions) { positions_ = std::move(positions); }

float LineRenderer::WidthAt(float t) const {
    t = std::clamp(t, 0.0f, 1.0f);
    // Widths 1 and 3 with multiplier 2 give (1 + 2 * 0.5) * 2 = 4 at t = 0.5.
    return (startWidth + (endWidth - startWidth) * t) * widthMultiplier;
}

Color LineRenderer::ColorAt(float t) const { return Color::Lerp(startColor, endColor, t); }

std::vector<Vector3> LineRenderer::WorldPositions() const {
    const Transform* t = GetTransform();
    // Without a transform there is nothing to convert by, so local points come back unchanged.
    if (useWorldSpace || !t) return positions_;
    std::vector<Vector3> out;
    out.reserve(positions_.size());
    const Matrix4x4 m = t->LocalToWorldMatrix();
    for (const auto& p : positions_) out.push_back(m.MultiplyPoint3x4(p));
    return out;
}

Bounds LineRenderer::localBounds() const {
    // Local to the transform, so Renderer::bounds places it; world points are
    // taken back into local space first.
    if (positions_.empty()) return Bounds();
    std::vector<Vector3> pts = positions_;
    const Transform* t = GetTransform();
    if (useWorldSpace && t) {
        const Matrix4x4 inv = t->WorldToLocalMatrix();
        for (auto& p : pts) p = inv.MultiplyPoint3x4(p);
    }
    // Starting from the first point with zero size keeps the local origin out of the box unless
    // the line reaches it.
    Bounds b(pts.front(), Vector3::Zero());
    for (const auto& p : pts) b.Encapsulate(p);
    b.Expand(std::max(std::abs(startWidth), std::abs(endWidth)) * widthMultiplier);
    return b;
}

void LineRenderer::Fields(FieldIo& io) {
    Renderer::Fields(io);
    io("positions", positions_);
    io("startWidth", startWidth);
    io("endWidth", endWidth);
    io("widthMultiplier", widthMultiplier);
    io("startColor", startColor);
    io("endColor", endColor);
    io("useWorldSpace", useWorldSpace);
    io("loop", loop);
    io("numCornerVertices", numCornerVertices);
    io("numCapVertices", numCapVertices);
    // The enums travel as ints and are copied back afterwards, so that values read by io reach the
    // fields.
    int a = static_cast<int>(alignment), tm = static_cast<int>(textureMode);
    io("alignment", a);
    io("textureMode", tm);
    alignment = static_cast<LineAlignment>(a);
    textureMode = static_cast<LineTextureMode>(tm);
}

}  // namespace engine
