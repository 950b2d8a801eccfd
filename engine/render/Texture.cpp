/*
 * Sizes and frees the pixel array, keeping its length equal to width times height; negative sizes
 * count as 0.
 */
#include "engine/render/Texture.h"

namespace engine {

void Texture::Allocate(int width, int height, Color32 fill) {
    width_ = width > 0 ? width : 0;
    height_ = height > 0 ? height : 0;
    pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), fill);
}

void Texture::Destroy() {
    destroyed_ = true;
    width_ = height_ = 0;
    std::vector<Color32>().swap(pixels_);
}

}  // namespace engine
