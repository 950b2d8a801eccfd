#pragma once
// A state frame as 46 hexadecimal digits (two per byte, in frame order), held
// as its fourteen pieces. Any other length leaves every piece unset.
#include <optional>
#include <string>
#include <string_view>

namespace NewSimulator {

class StateStrData {
public:
    static constexpr std::size_t kLength = 46;

    explicit StateStrData(std::string_view dataStr);

    // True when the text had the right length and every piece is set.
    bool IsSet() const { return packageHead.has_value(); }
    std::string ToString() const;

    std::optional<std::string> packageHead;   // 0..1
    std::optional<std::string> length;        // 2..3
    std::optional<std::string> wheelPos;      // 4..7
    std::optional<std::string> throttle;      // 8..11
    std::optional<std::string> brake;         // 12..15
    std::optional<std::string> srcClutch;     // 16..19
    std::optional<std::string> srcHandbrake;  // 20..23
    std::optional<std::string> spareA;        // 24..27
    std::optional<std::string> spareB;        // 28..31
    std::optional<std::string> inputDataA;    // 32..35
    std::optional<std::string> inputDataB;    // 36..39
    std::optional<std::string> inputDataC;    // 40..41
    std::optional<std::string> verifiedData;  // 42..43
    std::optional<std::string> packageEnd;    // 44..45
};

}  // namespace NewSimulator
