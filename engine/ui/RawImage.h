#pragma once
// A texture (or a part of it, uvRect in 0..1 texture coordinates) on a canvas.
#include <memory>

#include "engine/math/Rect.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"

namespace engine {

class RawImage : public Graphic {
public:
    std::shared_ptr<Texture> texture;
    Rect uvRect{0, 0, 1, 1};

    // The shown part of the texture in pixels; the anchors close up around it.
    void SetNativeSize() override;
    void Fields(FieldIo& io) override;
};

}  // namespace engine
