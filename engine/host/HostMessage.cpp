/*
 * Translates between JSON lines and the message structs. ParseHostLine checks a line step by step
 * and returns nothing at the first failed check, with the reason in error when the caller passed
 * one. The two writers build an object with a fixed key order and leave the newline to the caller.
 */
#include "engine/host/HostMessage.h"

#include <nlohmann/json.hpp>

#include "engine/core/JsonDepth.h"

namespace engine {

std::optional<HostMessage> ParseHostLine(std::string_view line, std::string* error) {
    auto fail = [&](const char* why) -> std::optional<HostMessage> {
        if (error) *error = why;
        return std::nullopt;
    };
    // The argument is written back as text below (recursively): bound its depth first.
    if (JsonTooDeep(line)) {
        if (error) *error = JsonTooDeepReason();
        return std::nullopt;
    }
    // The false turns exceptions off: bad input comes back as a discarded value.
    auto doc = nlohmann::json::parse(line, nullptr, false);
    if (doc.is_discarded()) return fail("not valid JSON");
    if (!doc.is_object()) return fail("not a JSON object");
    auto object = doc.find("object");
    auto method = doc.find("method");
    if (object == doc.end() || !object->is_string() || object->get_ref<const std::string&>().empty())
        return fail("\"object\" is missing or not a text");
    if (method == doc.end() || !method->is_string() || method->get_ref<const std::string&>().empty())
        return fail("\"method\" is missing or not a text");
    HostMessage m;
    m.object = object->get<std::string>();
    m.method = method->get<std::string>();
    auto arg = doc.find("arg");
    // The number 5 and the text "5" both arrive as 5; {"a":1} arrives as the text {"a":1}.
    if (arg != doc.end() && !arg->is_null()) m.arg = arg->is_string() ? arg->get<std::string>() : arg->dump();
    return m;
}

std::string HostMessageLine(const HostMessage& message) {
    nlohmann::ordered_json j;
    j["object"] = message.object;
    j["method"] = message.method;
    j["arg"] = message.arg;
    // Invalid UTF-8 becomes the replacement character; the default handler would throw.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string HostCallLine(const HostCall& call) {
    nlohmann::ordered_json j;
    j["call"] = call.method;
    // An empty text still writes "arg":""; no value leaves the key out.
    if (call.arg) j["arg"] = *call.arg;
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace engine
