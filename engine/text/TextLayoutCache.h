#pragma once
// Layouts of texts that did not change since the last frame, by content
// (text and settings), so a screen of labels is shaped once. Texture
// coordinates are refreshed on every Get, as atlas pages may have grown.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/text/TextLayout.h"

namespace engine::text {

class TextLayoutCache {
public:
    explicit TextLayoutCache(std::size_t capacity = 2048) : capacity_(capacity) {}

    const TextLayout& Get(std::string_view utf8, const TextLayoutSettings& settings, const Font& font,
                          GlyphAtlas& atlas);
    std::size_t size() const { return entries_.size(); }
    int builds() const { return builds_; }
    void Clear() { entries_.clear(); }

private:
    std::unordered_map<std::string, TextLayout> entries_;
    std::size_t capacity_;
    const Font* font_ = nullptr;
    const GlyphAtlas* atlas_ = nullptr;
    int generation_ = -1;
    int builds_ = 0;
};

}  // namespace engine::text
