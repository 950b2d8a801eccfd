/*
 * Sizes a raw image to its texture and passes its texture rectangle through FieldIo as one vector:
 * x, y, width, height.
 */
#include "engine/ui/RawImage.h"

#include "engine/core/FieldIo.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void RawImage::SetNativeSize() {
    RectTransform* rt = rectTransform();
    if (!texture || !rt) return;
    // With both anchors equal, sizeDelta is the size itself: a 256 pixel wide texture with
    // uvRect.width 0.5 becomes 128 wide.
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta({Mathf::Round(texture->width() * uvRect.width), Mathf::Round(texture->height() * uvRect.height)});
}

void RawImage::Fields(FieldIo& io) {
    Graphic::Fields(io);
    Vector4 uv{uvRect.x, uvRect.y, uvRect.width, uvRect.height};
    io("uvRect", uv);
    uvRect = Rect(uv.x, uv.y, uv.z, uv.w);
}

}  // namespace engine
