#pragma once
// The hill-start ramp body: a sloped wedge mesh of its own with a convex
// collider, and three copies as children that make the ridge (up over
// z -l/2..l/2, down over l/2..3l/2 in the ramp's frame).
#include <memory>

#include "engine/core/Component.h"

namespace engine {
class Mesh;
}

class SlopedBoxGenerator : public engine::Component {
public:
    float width_ = 1;
    float length_ = 1;
    float height = 1;
    // Degrees.
    float slopeAngle = 30;

    void StartCreate(float length_, float width_, float height);
    // Eight vertices, the sloped top and the two side faces, no bottom or ends.
    std::shared_ptr<engine::Mesh> GenerateSlopedBoxMesh();

    void Fields(engine::FieldIo& io) override;

private:
    void AddHalf(const std::shared_ptr<engine::Mesh>& mesh, bool turned);
};
