#pragma once
// Text measurement through one shared generator, so not for two threads at once.
#include "engine/ui/TextGenerator.h"

namespace engine {
class Text;
}

namespace qorvi::Util {

class TextPanelExtend {
public:
    static inline engine::TextGenerator Generator;

    // Of the text's current string, under its own settings, for a 1000 x 1000 area.
    static float GetPreferredWidth(const engine::Text* text);
    static float GetPreferredHeight(const engine::Text* text);
};

}  // namespace qorvi::Util
