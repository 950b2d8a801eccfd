/*
 * Keeps render targets as pixel arrays in memory, and copies textures into them. One global
 * pointer names the active target: SetActive and Blit set it, and Release and the destructor clear
 * it if it points at them. Storage exists only between Create and Release, and SetActive and Blit
 * create it on demand. Temporaries are also held by a static list until ReleaseTemporary drops
 * them.
 */
#include "engine/render/RenderTexture.h"

#include <algorithm>
#include <vector>

namespace engine {

namespace {

RenderTexture* g_active = nullptr;

std::vector<std::shared_ptr<RenderTexture>>& Temporaries() {
    static std::vector<std::shared_ptr<RenderTexture>> list;
    return list;
}

}  // namespace

RenderTexture::RenderTexture(int width, int height, int depth_, RenderTextureFormat format_)
    : depth(depth_), format(format_) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
}

RenderTexture::~RenderTexture() {
    if (g_active == this) g_active = nullptr;
}

RenderTexture* RenderTexture::GetActive() { return g_active; }

void RenderTexture::SetActive(RenderTexture* target) {
    if (target && !target->created_) target->Create();
    g_active = target;
}

std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(int width, int height, int depth,
                                                           RenderTextureFormat format) {
    auto t = std::make_shared<RenderTexture>(width, height, depth, format);
    t->Create();
    Temporaries().push_back(t);
    return t;
}

// Frees the pixels at once, even if the caller still holds the pointer; the erase only gives up
// the list's own reference.
void RenderTexture::ReleaseTemporary(const std::shared_ptr<RenderTexture>& temporary) {
    if (!temporary) return;
    temporary->Release();
    auto& list = Temporaries();
    list.erase(std::remove(list.begin(), list.end(), temporary), list.end());
}

void RenderTexture::SetSize(int width, int height) {
    if (created_) return;
    width_ = std::max(0, width);
    height_ = std::max(0, height);
}

bool RenderTexture::Create() {
    if (created_) return true;
    if (width_ <= 0 || height_ <= 0) return false;
    const int w = width_, h = height_;
    Allocate(w, h, Color32(0, 0, 0, 0));
    created_ = true;
    destroyed_ = false;
    return true;
}

void RenderTexture::Release() {
    if (g_active == this) g_active = nullptr;
    created_ = false;
    // Swapping with an empty vector gives the memory back, which clear() need not do. The size
    // stays, so Create can allocate again.
    std::vector<Color32>().swap(pixels_);
}

void Graphics::Blit(const Texture* source, RenderTexture* dest, const Material*) {
    if (!dest) {
        RenderTexture::SetActive(nullptr);
        return;
    }
    if (!dest->IsCreated() && !dest->Create()) return;
    RenderTexture::SetActive(dest);
    // A released render texture keeps its size but has no pixels, hence the separate check for
    // empty. By now `dest` is already active.
    if (!source || source->width() <= 0 || source->height() <= 0 || source->pixels32().empty()) return;
    const int dw = dest->width(), dh = dest->height(), sw = source->width(), sh = source->height();
    const auto& src = source->pixels32();
    for (int y = 0; y < dh; ++y) {
        // Integer division rounds down, so the source index stays below `sh`: from 4 rows to 2, y
        // = 0 and 1 read rows 0 and 2. The product is taken in 64 bits so that it can't overflow.
        const int sy = static_cast<int>((static_cast<long long>(y) * sh) / dh);
        for (int x = 0; x < dw; ++x) {
            const int sx = static_cast<int>((static_cast<long long>(x) * sw) / dw);
            dest->pixels_[static_cast<std::size_t>(y) * dw + x] = src[static_cast<std::size_t>(sy) * sw + sx];
        }
    }
}

}  // namespace engine
