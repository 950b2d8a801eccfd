#pragma once
// Switches a material of the standard lit shader between its four rendering
// modes by its blend, depth-write, keyword and render-queue settings, and
// tells the mode back from those settings. Main thread, like materials.
#include "engine/render/Material.h"
#include "foundation/Reflection.h"

namespace qorvi::Util {

class MaterialUtil {
public:
    enum class RenderingMode : int { Opaque = 0, Cutout = 1, Fade = 2, Transparent = 3 };
    GS_ENUM_IN_CLASS(RenderingMode, "com.qorvi.Util.MaterialUtil+RenderingMode", Opaque, Cutout, Fade, Transparent)

    // A value outside the four modes changes nothing.
    static void SetMaterialRenderingMode(engine::Material& material, RenderingMode renderingMode);
    // Cutout, Fade or Transparent when every setting of that mode matches,
    // render queue included; Opaque otherwise.
    static RenderingMode GetMaterialRenderingMode(const engine::Material& material);
};

}  // namespace qorvi::Util
