#pragma once
// A polyline with a width and colour that run from its start to its end.
// Points are world positions when useWorldSpace is set (the default), else
// local to the object.
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/render/Renderer.h"

namespace engine {

enum class LineAlignment { View = 0, TransformZ = 1 };
enum class LineTextureMode { Stretch = 0, Tile = 1, DistributePerSegment = 2, RepeatPerSegment = 3 };

class LineRenderer : public Renderer {
public:
    int positionCount() const { return static_cast<int>(positions_.size()); }
    // Grows with points at the origin or drops the last ones.
    void SetPositionCount(int count);
    // Outside 0..positionCount-1: logged and ignored (GetPosition gives zero).
    void SetPosition(int index, const Vector3& position);
    Vector3 GetPosition(int index) const;
    // Replaces all points; positionCount follows.
    void SetPositions(std::vector<Vector3> positions);
    const std::vector<Vector3>& GetPositions() const { return positions_; }

    float startWidth = 1.0f;
    float endWidth = 1.0f;
    float widthMultiplier = 1.0f;
    Color startColor = Color::white;
    Color endColor = Color::white;
    bool useWorldSpace = true;
    bool loop = false;
    int numCornerVertices = 0;
    int numCapVertices = 0;
    LineAlignment alignment = LineAlignment::View;
    LineTextureMode textureMode = LineTextureMode::Stretch;

    // Width and colour at t in [0, 1] along the line.
    float WidthAt(float t) const;
    Color ColorAt(float t) const;
    // Points in world space whatever useWorldSpace says.
    std::vector<Vector3> WorldPositions() const;

    Bounds localBounds() const override;
    void Fields(FieldIo& io) override;

private:
    std::vector<Vector3> positions_;
};

}  // namespace engine
