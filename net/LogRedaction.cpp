/*
 * Masks secrets in log text in two passes: first the values that follow known key names, then
 * literal occurrences of the secret values held in the settings. RedactNamed finds a name and asks
 * FindValue for the span to hide, while ReplaceAll needs no key at all. Install makes this the
 * filter of the engine's log, and calling it again just sets the same filter.
 */
#include "net/LogRedaction.h"

#include <array>
#include <cctype>

#include "engine/app/Log.h"
#include "engine/app/Settings.h"

namespace {

// Compared without regard to case and only as whole names, so "passwordHint" does not match.
constexpr std::array<std::string_view, 4> kSecretNames = {"ipPassword", "password", "SYSTEM_PASSWORD", "authCode"};

// The cast matters: a negative char, as in UTF-8 text, is undefined behaviour for isalnum.
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Where the value after a secret name starting at `pos` begins and ends, in
// `text`; npos when the name is not a key there.
bool FindValue(std::string_view text, std::size_t nameEnd, std::size_t& valueBegin, std::size_t& valueEnd) {
    std::size_t i = nameEnd;
    // Closing quote of the key, plain or escaped.
    if (i + 1 < text.size() && text[i] == '\\' && text[i + 1] == '"')
        i += 2;
    else if (i < text.size() && text[i] == '"')
        ++i;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i >= text.size()) return false;
    char sep = text[i];
    if (sep != ':' && sep != '=') return false;
    ++i;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i >= text.size()) return false;
    // JSON nested inside a JSON string has escaped quotes, so the value runs to the next escaped
    // quote, or to the end of the text if it was cut off.
    if (text.compare(i, 2, "\\\"") == 0) {
        std::size_t end = text.find("\\\"", i + 2);
        valueBegin = i + 2;
        valueEnd = end == std::string_view::npos ? text.size() : end;
        return true;
    }
    if (text[i] == '"') {
        // A backslash skips two characters so that an escaped quote does not end the value. That
        // step can pass the end of the text, hence the clamp below.
        std::size_t j = i + 1;
        while (j < text.size() && text[j] != '"') j += text[j] == '\\' ? 2 : 1;
        valueBegin = i + 1;
        valueEnd = j < text.size() ? j : text.size();
        return true;
    }
    // A JSON null hides nothing and stays readable; after "=" the same word counts as a value.
    if (text.compare(i, 4, "null") == 0 && sep == ':') return false;
    std::size_t j = i;
    while (j < text.size() && text[j] != ',' && text[j] != '}' && text[j] != ']' && text[j] != '&' &&
           text[j] != ' ' && text[j] != '\n' && text[j] != '\r' && text[j] != '"' && text[j] != '\\')
        ++j;
    valueBegin = i;
    valueEnd = j;
    // An empty unquoted value, as in "password=&", reports no match and the text is copied
    // unchanged.
    return j > i;
}

std::string RedactNamed(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        bool matched = false;
        if (i == 0 || !IsNameChar(text[i - 1])) {
            for (std::string_view name : kSecretNames) {
                if (i + name.size() > text.size()) continue;
                if (!EqualsNoCase(text.substr(i, name.size()), name)) continue;
                std::size_t nameEnd = i + name.size();
                if (nameEnd < text.size() && IsNameChar(text[nameEnd])) continue;
                std::size_t vb = 0, ve = 0;
                if (!FindValue(text, nameEnd, vb, ve)) continue;
                // Keeps the name, separator and opening quote. In "password":"ab" only ab is
                // replaced, and copying resumes at the closing quote.
                out.append(text.substr(i, vb - i));
                out.append(LogRedaction::kMask);
                i = ve;
                matched = true;
                break;
            }
        }
        if (!matched) out.push_back(text[i++]);
    }
    return out;
}

void ReplaceAll(std::string& text, const std::string& value) {
    // An empty string is found at every position, so the loop below would not end.
    if (value.empty()) return;
    std::size_t pos = 0;
    while ((pos = text.find(value, pos)) != std::string::npos) {
        text.replace(pos, value.size(), LogRedaction::kMask);
        // Steps over the mask so that a secret occurring inside it is not replaced again.
        pos += LogRedaction::kMask.size();
    }
}

}  // namespace

std::string LogRedaction::Redact(std::string_view text) {
    std::string out = RedactNamed(text);
    for (const std::string& secret : engine::Settings::Main().SecretValues()) ReplaceAll(out, secret);
    return out;
}

void LogRedaction::Install() {
    engine::Log::SetFilter([](std::string_view text) { return Redact(text); });
}
