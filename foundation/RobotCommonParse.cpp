/*
 * Small text conversions behind the header's parsing templates. The bit text has no separators, so
 * TryParseStrToObj takes each bit as one field's value; ErrorFullText and EscapeBraces prepare
 * texts for results and log lines.
 */
#include "foundation/RobotCommonParse.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "foundation/FormatError.h"

bool RobotCommonParse::TryParseItem(std::optional<std::string_view> text, char split, std::string& result) {
    result.clear();
    if (!text || text->empty()) return false;
    const auto first = text->find(split);
    // Exactly one separator is required: with ':', "a: 5 " yields "5" and "a:b:c" fails. "a:"
    // succeeds with an empty result, so callers must check the return value.
    if (first == std::string_view::npos || text->find(split, first + 1) != std::string_view::npos) return false;
    std::string_view value = text->substr(first + 1);
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.front()))) value.remove_prefix(1);
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.remove_suffix(1);
    result = std::string(value);
    return true;
}

std::string RobotCommonParse::HexStrToBinaryStr(std::string_view hexString) {
    std::string out;
    out.reserve(hexString.size() * 4);
    for (char c : hexString) {
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else throw FormatError(std::string("'") + c + "' is not a hexadecimal digit");
        // Highest bit first: 'A' is 10 and gives "1010".
        for (int bit = 3; bit >= 0; --bit) out += (v >> bit) & 1 ? '1' : '0';
    }
    return out;
}

std::string RobotCommonParse::ErrorFullText(const std::exception& e) {
    // Through the reference, typeid yields the thrown object's dynamic type, not std::exception.
    const char* mangled = typeid(e).name();
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as deleter; on failure the
    // mangled name is used.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return std::string(status == 0 && name ? name.get() : mangled) + ": " + e.what();
}

std::string RobotCommonParse::EscapeBraces(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '{' || c == '}') out += c;
    }
    return out;
}
