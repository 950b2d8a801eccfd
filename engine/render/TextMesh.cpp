/*
 * Passes the text settings through FieldIo, with one list of names for both reading and writing.
 */
#include "engine/render/TextMesh.h"

#include "engine/core/FieldIo.h"

namespace engine {

void TextMesh::Fields(FieldIo& io) {
    io("text", text);
    io("font", font);
    io("fontSize", fontSize);
    io("characterSize", characterSize);
    io("lineSpacing", lineSpacing);
    io("offsetZ", offsetZ);
    io("tabSize", tabSize);
    io("richText", richText);
    io("color", color);
    // The enums travel as ints, so their numeric values are part of the saved data and mustn't be
    // renumbered.
    int style = static_cast<int>(fontStyle), a = static_cast<int>(anchor), al = static_cast<int>(alignment);
    io("fontStyle", style);
    io("anchor", a);
    io("alignment", al);
    fontStyle = static_cast<FontStyle>(style);
    anchor = static_cast<TextAnchor>(a);
    alignment = static_cast<TextAlignment>(al);
}

}  // namespace engine
