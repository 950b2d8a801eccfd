/*
 * Fills one resource entry from a JSON object through two helpers: MemberText fetches a required
 * member as text, and MemberInt parses a number from that text. The number 12 and the string "12"
 * therefore give the same value. Fields are assigned in turn, so those read before a throw keep
 * their new values.
 */
#include "content/ResFixReceiveData.h"

#include <charconv>
#include <stdexcept>

namespace {

std::string MemberText(const nlohmann::json& element, const char* name) {
    if (!element.is_object()) throw std::runtime_error("resource entry is not an object");
    auto it = element.find(name);
    if (it == element.end() || it->is_null()) throw std::runtime_error(std::string("resource entry lacks ") + name);
    if (it->is_string()) return it->get<std::string>();
    // Values that aren't strings become their JSON text: an id sent as 42 is stored as "42".
    return it->dump();
}

int MemberInt(const nlohmann::json& element, const char* name) {
    std::string text = MemberText(element, name);
    std::size_t b = text.find_first_not_of(" \t\r\n");
    std::size_t e = text.find_last_not_of(" \t\r\n");
    if (b == std::string::npos) throw std::runtime_error(std::string(name) + " is not a number: " + text);
    const char* first = text.data() + b;
    const char* last = text.data() + e + 1;
    // from_chars takes a leading minus but no plus, so "+5" is parsed from the 5.
    if (*first == '+') ++first;
    int value = 0;
    auto [end, ec] = std::from_chars(first, last, value);
    // Comparing end with last refuses leftovers: "12.5" stops at the dot and throws. A value too
    // large for int sets ec.
    if (ec != std::errc() || end != last) throw std::runtime_error(std::string(name) + " is not a number: " + text);
    return value;
}

}  // namespace

void ResFixReceiveData::Init(const nlohmann::json& element) {
    id = MemberText(element, "id");
    resourceType = MemberInt(element, "resourceType");
    resourceKey = MemberText(element, "resourceKey");
    resourceName = MemberText(element, "resourceName");
    resourceUrl = MemberText(element, "resourceUrl");
    std::erase(resourceUrl, '"');
    fileCheck = MemberText(element, "fileCheck");
    fileSize = MemberInt(element, "fileSize");
}
