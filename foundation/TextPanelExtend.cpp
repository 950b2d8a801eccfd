/*
 * Measures the current string of a text component by passing it, with the settings that the
 * component generates, to the shared generator; a null component throws std::invalid_argument
 * before anything is measured.
 */
#include "foundation/TextPanelExtend.h"

#include <stdexcept>

#include "engine/ui/Text.h"

namespace qorvi::Util {

float TextPanelExtend::GetPreferredWidth(const engine::Text* text) {
    if (!text) throw std::invalid_argument("TextPanelExtend: no text");
    return Generator.GetPreferredWidth(text->text, text->GetGenerationSettings(engine::Vector2(1000, 1000)));
}

float TextPanelExtend::GetPreferredHeight(const engine::Text* text) {
    if (!text) throw std::invalid_argument("TextPanelExtend: no text");
    return Generator.GetPreferredHeight(text->text, text->GetGenerationSettings(engine::Vector2(1000, 1000)));
}

}  // namespace qorvi::Util
