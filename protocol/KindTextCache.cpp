/*
 * Parses a msgType only when it differs from the previous one, and otherwise returns the stored
 * kind.
 */
#include "protocol/KindTextCache.h"

namespace protocol {

SmartDeviceType KindTextCache::Kind(std::string_view msgType) {
    if (!known_ || msgType != lastText_) {
        const SmartDeviceType kind = KindFromMsgType(msgType);
        // A text such as "X.99" parses to the number 99, which is no member.
        lastKind_ = IsMember(kind) ? kind : SmartDeviceType::UnkownException;
        lastText_.assign(msgType);
        known_ = true;
    }
    return lastKind_;
}

}  // namespace protocol
