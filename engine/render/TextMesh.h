#pragma once
// 3D text settings (the text is drawn by a MeshRenderer on the same object
// once a renderer exists). Fonts are named, not loaded.
#include <string>

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/render/TextAnchor.h"

namespace engine {

class TextMesh : public Component {
public:
    std::string text;
    std::string font;  // font name; empty = the built-in one
    int fontSize = 0;  // 0 = the font's own size
    FontStyle fontStyle = FontStyle::Normal;
    float characterSize = 1.0f;
    float lineSpacing = 1.0f;
    float offsetZ = 0.0f;
    float tabSize = 4.0f;
    bool richText = true;
    TextAnchor anchor = TextAnchor::UpperLeft;
    TextAlignment alignment = TextAlignment::Left;
    Color color = Color::white;

    void Fields(FieldIo& io) override;
};

}  // namespace engine
