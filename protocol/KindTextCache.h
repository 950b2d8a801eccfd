#pragma once
// Reads an envelope's msgType text into its kind, remembering the last text:
// frames come in long runs of one kind, so most reads compare one string
// instead of searching the kind names. A text that names no member reads as
// UnkownException. Not thread-safe: one per reading thread.
#include <string>
#include <string_view>

#include "protocol/SmartDeviceType.h"

namespace protocol {

class KindTextCache {
public:
    SmartDeviceType Kind(std::string_view msgType);

private:
    std::string lastText_;
    SmartDeviceType lastKind_ = SmartDeviceType::UnkownException;
    bool known_ = false;
};

}  // namespace protocol
