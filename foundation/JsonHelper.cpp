/*
 * Parses, checks and prints JSON for the templates in the header. Parse raises on bad input,
 * whereas IsValidJson answers false, and ToJObject uses that answer to choose between an empty
 * object and a real parse.
 */
#include "foundation/JsonHelper.h"

#include <cctype>

#include "engine/app/Log.h"
#include "engine/core/JsonDepth.h"

std::string JsonHelper::Dump(const refl::Json& j) {
    // The replace handler matters because the default one throws on invalid UTF-8.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<refl::Json> JsonHelper::ToJson(std::optional<std::string_view> Json) {
    if (!Json) return std::nullopt;
    return Parse(*Json);
}

refl::Json JsonHelper::Parse(std::string_view Json) {
    if (engine::JsonTooDeep(Json)) throw refl::JsonReadError("JSON read at $: " + engine::JsonTooDeepReason());
    return refl::Json::parse(Json.begin(), Json.end());
}

bool JsonHelper::IsValidJson(std::string_view strInput) {
    std::size_t b = 0, e = strInput.size();
    while (b < e && std::isspace(static_cast<unsigned char>(strInput[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(strInput[e - 1]))) --e;
    const std::string_view t = strInput.substr(b, e - b);
    // This also keeps front() and back() from being called on an empty view.
    if (t.size() < 2) return false;
    const bool object = t.front() == '{' && t.back() == '}';
    const bool array = t.front() == '[' && t.back() == ']';
    // Bare values such as 12 are refused here, although Parse accepts them.
    if (!object && !array) return false;
    if (engine::JsonTooDeep(t)) return false;
    try {
        return refl::Json::accept(t.begin(), t.end());  // a reader error is a plain false
    } catch (const std::exception& ex) {
        engine::Log::Info(std::string("JsonHelper.IsValidJson: ") + ex.what());
        return false;
    }
}

refl::Json JsonHelper::ToJObject(std::string_view Json) {
    // The check sees the text before the removal below: {"a":"x&nbsp;y"} passes and yields "xy",
    // but a trailing "&nbsp;" after the brace gives an empty object.
    if (!IsValidJson(Json)) return refl::Json::object();
    std::string text(Json);
    const std::string nbsp = "&nbsp;";
    for (auto p = text.find(nbsp); p != std::string::npos; p = text.find(nbsp, p)) text.erase(p, nbsp.size());
    refl::Json j = refl::Json::parse(text);
    // Needed because IsValidJson lets arrays through as well.
    if (!j.is_object()) throw refl::JsonReadError("JSON read at $: expected an object, found " + std::string(j.type_name()));
    return j;
}
