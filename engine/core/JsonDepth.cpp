/*
 * Measures bracket nesting in JSON text in one pass with a counter, without checking that the text
 * is valid.
 */
#include "engine/core/JsonDepth.h"

namespace engine {

int JsonNestingDepth(std::string_view text, int stopAbove) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so an escaped quote does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
            case '[':
            case '{':
                if (++depth > deepest) {
                    deepest = depth;
                    if (deepest > stopAbove) return deepest;
                }
                break;
            case ']':
            case '}':
                // A stray closing bracket cannot push the count below zero and hide later nesting.
                if (depth > 0) --depth;
                break;
            default: break;
        }
    }
    return deepest;
}

std::string JsonTooDeepReason(int maxDepth) {
    return "nested too deeply (deeper than " + std::to_string(maxDepth) + " levels)";
}

}  // namespace engine
