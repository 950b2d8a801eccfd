#pragma once
// A bound on how deeply JSON from outside may nest. The readers copy, compare
// and write documents recursively, so a text nested deeper than the bound is
// refused before it is parsed (one linear scan, no recursion).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

inline constexpr int kMaxJsonDepth = 256;

// Deepest nesting of arrays and objects in `text` (texts inside strings do
// not count), scanning no further once it passes `stopAbove`.
int JsonNestingDepth(std::string_view text, int stopAbove = kMaxJsonDepth);

// True when `text` nests deeper than `maxDepth`.
inline bool JsonTooDeep(std::string_view text, int maxDepth = kMaxJsonDepth) {
    return JsonNestingDepth(text, maxDepth) > maxDepth;
}

// "nested too deeply (deeper than 256 levels)": the reason readers give.
std::string JsonTooDeepReason(int maxDepth = kMaxJsonDepth);

// nlohmann::json::parse(text, nullptr, false) that also refuses text nested
// deeper than kMaxJsonDepth: a discarded value either way.
inline nlohmann::json ParseBoundedJson(std::string_view text) {
    if (JsonTooDeep(text)) return nlohmann::json(nlohmann::json::value_t::discarded);
    return nlohmann::json::parse(text, nullptr, false);
}

// The same for readers that report why: `error` is the depth reason or
// "not valid JSON".
inline std::optional<nlohmann::json> ParseBoundedJson(std::string_view text, std::string& error) {
    if (JsonTooDeep(text)) {
        error = JsonTooDeepReason();
        return std::nullopt;
    }
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error = "not valid JSON";
        return std::nullopt;
    }
    return j;
}

}  // namespace engine
