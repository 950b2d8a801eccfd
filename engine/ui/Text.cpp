/*
 * Turns the component's fields into generator settings and has a TextGenerator measure or lay out
 * its string with them. Each query lays the text out again, so a changed field counts at the next
 * call. Only cachedTextGenerator keeps its result, in generator_; the other measurements use a
 * local generator and leave that one alone. Without a RectTransform the box counts as zero in
 * size.
 */
#include "engine/ui/Text.h"

#include "engine/core/FieldIo.h"
#include "engine/ui/RectTransform.h"

namespace engine {

TextGenerationSettings Text::GetGenerationSettings(Vector2 extents) const {
    TextGenerationSettings s;
    s.fontSize = fontSize;
    s.lineSpacing = lineSpacing;
    s.richText = supportRichText;
    s.textAnchor = alignment;
    s.horizontalOverflow = horizontalOverflow;
    s.verticalOverflow = verticalOverflow;
    s.generationExtents = extents;
    return s;
}

const TextGenerator& Text::cachedTextGenerator() const {
    RectTransform* rt = rectTransform();
    // Refills the one shared generator, so a reference kept from an earlier call shows the new
    // layout too.
    generator_.Populate(text, GetGenerationSettings(rt ? rt->size() : Vector2::Zero()));
    return generator_;
}

int Text::CharactersVisibleInRect() const { return cachedTextGenerator().characterCountVisible(); }

int Text::CharactersVisibleInRect(const std::string& value) const {
    RectTransform* rt = rectTransform();
    TextGenerator g;
    g.Populate(value, GetGenerationSettings(rt ? rt->size() : Vector2::Zero()));
    return g.characterCountVisible();
}

float Text::preferredWidth() const {
    TextGenerator g;
    // Zero extents do not matter here, as GetPreferredWidth turns wrapping and truncation off.
    return g.GetPreferredWidth(text, GetGenerationSettings(Vector2::Zero()));
}

float Text::preferredHeight() const {
    RectTransform* rt = rectTransform();
    TextGenerator g;
    // Only the width counts: GetPreferredHeight lifts the truncation that a height of 0 would
    // cause.
    return g.GetPreferredHeight(text, GetGenerationSettings({rt ? rt->size().x : 0.0f, 0.0f}));
}

void Text::Fields(FieldIo& io) {
    Graphic::Fields(io);
    // The enums pass through io as ints and are assigned back below, so a value that io changes
    // reaches the fields.
    int style = static_cast<int>(fontStyle), align = static_cast<int>(alignment);
    int h = static_cast<int>(horizontalOverflow), v = static_cast<int>(verticalOverflow);
    io("text", text);
    io("font", font);
    io("fontSize", fontSize);
    io("fontStyle", style);
    io("lineSpacing", lineSpacing);
    io("supportRichText", supportRichText);
    io("alignment", align);
    io("horizontalOverflow", h);
    io("verticalOverflow", v);
    io("resizeTextForBestFit", resizeTextForBestFit);
    fontStyle = static_cast<FontStyle>(style);
    alignment = static_cast<TextAnchor>(align);
    horizontalOverflow = static_cast<HorizontalWrapMode>(h);
    verticalOverflow = static_cast<VerticalWrapMode>(v);
}

}  // namespace engine
