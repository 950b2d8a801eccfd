#pragma once
// How the detail panel reads the car's signal members and writes the
// strip's texts.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace updateinfomation_text {

// A member as text (numbers as written by the JSON writer); none when absent.
inline std::optional<std::string> SignalText(const nlohmann::json& object, const std::string& key) {
    auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    if (it->is_null()) return std::string();
    return it->dump();
}

inline std::optional<long long> ParseInt(const std::string& text) {
    std::size_t b = text.find_first_not_of(" \t");
    std::size_t e = text.find_last_not_of(" \t");
    if (b == std::string::npos) return std::nullopt;
    std::string t = text.substr(b, e - b + 1);
    std::size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    if (i == t.size()) return std::nullopt;
    for (std::size_t k = i; k < t.size(); ++k)
        if (t[k] < '0' || t[k] > '9') return std::nullopt;
    errno = 0;
    long long v = std::strtoll(t.c_str(), nullptr, 10);
    if (errno == ERANGE || v > 2147483647LL || v < -2147483648LL) return std::nullopt;
    return v;
}

// A member read as a 32-bit integer; none when absent or not an integer.
inline std::optional<long long> SignalInt(const nlohmann::json& object, const std::string& key) {
    auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    if (it->is_number_integer()) {
        long long v = it->get<long long>();
        if (v > 2147483647LL || v < -2147483648LL) return std::nullopt;
        return v;
    }
    if (it->is_string()) return ParseInt(it->get<std::string>());
    return std::nullopt;
}

// Unreadable and non-finite values count as 0.
inline float ParseFloatOrZero(const std::string& text) {
    if (text.empty()) return 0;
    char* end = nullptr;
    errno = 0;
    float v = std::strtof(text.c_str(), &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    if (end == text.c_str() || (end && *end != '\0') || !std::isfinite(v)) return 0;
    return v;
}

inline std::string GearText(int d) {
    switch (d) {
        case 0: return "空档";
        case 6:
        case 8: return "R档";
        case 7: return "P档";
        case 9: return "N档";
        case 10: return "D档";
        case 11: return "S档";
        default: return std::to_string(d) + "档";
    }
}

// The sensor's centre is 32768; ten units a degree.
inline std::string SteeringText(long long a) {
    if (a >= 32759 && a <= 32777) return "0";
    long long b = (32768 - a) / 10;
    if (a <= 32758) return "左" + std::to_string(b) + "°";
    return "右" + std::to_string(-b) + "°";
}

// None: an unknown state leaves the text as it was.
inline std::optional<std::string> BrakeSystemText(const std::string& s31) {
    if (s31 == "0_0") return std::string("断/关");
    if (s31 == "1_0") return std::string(" 通/关");
    if (s31 == "1_1") return std::string(" 通/开");
    if (s31 == "1") return std::string(" 开");
    if (s31 == "0") return std::string(" 关");
    return std::nullopt;
}

}  // namespace updateinfomation_text
