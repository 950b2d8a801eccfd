#pragma once
// The one redaction filter of every log line: the values of the members
// "ipPassword", "password", "SYSTEM_PASSWORD" and "authCode" (JSON members,
// escaped JSON inside JSON texts, query and form pairs "key=value") become
// "***", and so does every value of a secret setting (service keys, tokens,
// the signing text). Installed as engine::Log's filter.
#include <string>
#include <string_view>

class LogRedaction {
public:
    static constexpr std::string_view kMask = "***";
    // Every net entry point calls it (cheap; the latest install wins).
    static void Install();
    static std::string Redact(std::string_view text);
};
