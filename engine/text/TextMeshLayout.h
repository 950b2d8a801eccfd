#pragma once
// Glyph quads of a 3D TextMesh in its object's local space (x right, y up,
// z = offsetZ), on the shared atlas with the default font. One em is
// characterSize × fontSize / 10 units (fontSize 0 = 10, so one unit).
// Quads face −z, the side a camera looking along +z sees.
#include <vector>

#include "engine/render/TextMesh.h"
#include "engine/text/TextLayout.h"

namespace engine::text {

class GlyphAtlas;

class TextMeshLayout {
public:
    // Pixels per em the glyphs of 3D texts are rendered at.
    static constexpr int kRasterSize = 48;

    // The default font and the atlas every drawn text shares.
    static GlyphAtlas& SharedAtlas();

    // The layout settings of a mesh, and the world units per layout unit to
    // scale that layout by (Build applies both).
    static TextLayoutSettings SettingsFor(const TextMesh& mesh);
    static float UnitScale(const TextMesh& mesh);

    // Empty when the default font is missing.
    static TextLayout Build(const TextMesh& mesh);
    static TextLayout Build(const TextMesh& mesh, const Font& font, GlyphAtlas& atlas);
};

}  // namespace engine::text
