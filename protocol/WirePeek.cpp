/*
 * Walks the protobuf wire format field by field: a tag, then a value that is either skipped or
 * returned. The result is a view into the caller's bytes, so it is valid only as long as they are.
 */
#include "protocol/WirePeek.h"

namespace protocol {
namespace {

// A base-128 number of at most 10 bytes; false when it runs out or is longer.
bool ReadVarint(std::string_view& in, std::uint64_t& value) {
    value = 0;
    // Shifts run from 0 to 63, ten bytes at most. For example AC 02 gives 44 + (2 << 7) = 300.
    for (int shift = 0; shift < 70 && !in.empty(); shift += 7) {
        const auto byte = static_cast<unsigned char>(in.front());
        in.remove_prefix(1);
        value |= std::uint64_t(byte & 0x7F) << shift;
        if (!(byte & 0x80)) return true;
    }
    return false;
}

}  // namespace

std::string_view PeekField(std::string_view message, std::uint32_t field) {
    constexpr int kMaxFields = 8;   // the wanted fields lead their messages
    std::string_view in = message;
    for (int i = 0; i < kMaxFields && !in.empty(); ++i) {
        std::uint64_t tag = 0;
        if (!ReadVarint(in, tag)) return {};
        const std::uint64_t number = tag >> 3;
        switch (tag & 7) {
            case 0: {   // varint
                std::uint64_t ignored = 0;
                if (!ReadVarint(in, ignored)) return {};
                break;
            }
            case 1:   // 64-bit
                if (in.size() < 8) return {};
                in.remove_prefix(8);
                break;
            case 5:   // 32-bit
                if (in.size() < 4) return {};
                in.remove_prefix(4);
                break;
            case 2: {   // length-delimited
                std::uint64_t length = 0;
                // The length comes from the data, so it is compared with what is left before the
                // view is cut or advanced.
                if (!ReadVarint(in, length) || length > in.size()) return {};
                if (number == field) return in.substr(0, length);
                in.remove_prefix(length);
                break;
            }
            // Groups (3, 4) and the undefined types 6 and 7 carry no size to skip by, so the
            // search ends.
            default:
                return {};
        }
    }
    return {};
}

}  // namespace protocol
