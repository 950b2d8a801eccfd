/*
 * Keeps built layouts in a map keyed by the raw bytes of the settings followed by the text, and
 * calls TextLayout::Build only on a miss. Font, atlas and generation are not in the key; a change
 * in one of them empties the map instead.
 */
#include "engine/text/TextLayoutCache.h"

#include <cstring>

#include "engine/text/GlyphAtlas.h"

namespace engine::text {

namespace {

// Copies raw bytes, so T must be trivially copyable and free of padding; settings are therefore
// appended field by field.
template <class T>
void Append(std::string& key, const T& v) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));
    key.append(bytes, sizeof(T));
}

}  // namespace

const TextLayout& TextLayoutCache::Get(std::string_view utf8, const TextLayoutSettings& s, const Font& font,
                                       GlyphAtlas& atlas) {
    // Stored quads point at glyph records obtained from the atlas, so entries must not outlive a
    // switch.
    if (&font != font_ || &atlas != atlas_ || atlas.generation() != generation_) {
        entries_.clear();
        font_ = &font;
        atlas_ = &atlas;
        generation_ = atlas.generation();
    }
    std::string key;
    key.reserve(utf8.size() + 80);
    Append(key, s.fontSize);
    Append(key, s.lineSpacing);
    Append(key, s.richText);
    Append(key, static_cast<int>(s.anchor));
    Append(key, s.alignment ? static_cast<int>(*s.alignment) : -1);
    Append(key, s.wrap);
    Append(key, s.truncate);
    Append(key, s.extents.x);
    Append(key, s.extents.y);
    Append(key, s.color.r);
    Append(key, s.color.g);
    Append(key, s.color.b);
    Append(key, s.color.a);
    Append(key, static_cast<int>(s.style));
    Append(key, s.pixelsPerUnit);
    // Goes last, after a prefix of fixed length, so no separator is needed.
    key.append(utf8);
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        // A full cache is emptied whole, so a reference returned earlier may end with a later Get.
        if (entries_.size() >= capacity_) entries_.clear();
        ++builds_;
        it = entries_.emplace(std::move(key), TextLayout::Build(utf8, s, font, atlas)).first;
    } else {
        for (GlyphQuad& q : it->second.quads) q.uv = atlas.Uv(*q.glyph);
    }
    return it->second;
}

}  // namespace engine::text
