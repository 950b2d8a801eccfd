#pragma once
// A text on a canvas, laid out by TextGenerator's deterministic metric
// (CJK characters one em wide, others half an em; see TextGenerator.h).
// Rich-text colour tags stay in `text` as written.
#include <string>

#include "engine/render/TextAnchor.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/TextGenerator.h"

namespace engine {

class Text : public Graphic, public ILayoutElement {
public:
    std::string text;
    std::string font = "Arial";
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    float lineSpacing = 1.0f;
    bool supportRichText = true;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    bool resizeTextForBestFit = false;

    Text() { color = Color(50.0f / 255, 50.0f / 255, 50.0f / 255, 1); }

    // The text's own settings for a box of `extents`.
    TextGenerationSettings GetGenerationSettings(Vector2 extents) const;
    // A generator populated for the current rectangle.
    const TextGenerator& cachedTextGenerator() const;
    // How many code points of `text` show in the current rectangle.
    int CharactersVisibleInRect() const;
    // The same for another string with this text's settings and rectangle.
    int CharactersVisibleInRect(const std::string& value) const;

    // Widest line without wrapping; height of the lines wrapped at the rectangle's width.
    float preferredWidth() const override;
    float preferredHeight() const override;

    void Fields(FieldIo& io) override;

private:
    mutable TextGenerator generator_;
};

}  // namespace engine
