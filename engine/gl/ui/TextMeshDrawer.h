#pragma once
// Draws a 3D TextMesh for one camera: glyph quads from engine/text on the
// shared atlas, in the object's local space, blended, depth-tested without
// depth writes. Set it on a SceneRenderer with SetTextMeshDrawer(DrawTextMesh)
// (UiRenderer::Install does).
#include "engine/gl/GlDevice.h"
#include "engine/gl/SceneRenderer.h"

namespace engine {
class TextMesh;
}

namespace engine::gl {

void DrawTextMesh(GlDevice& device, const TextMesh& mesh, const CameraView& view);

}  // namespace engine::gl
