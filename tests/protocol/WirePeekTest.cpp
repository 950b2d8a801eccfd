// A look at one field of serialised bytes: the same text the decode gives
// for messages as written, nothing for bytes it does not plainly read.
#include <gtest/gtest.h>

#include <string>

#include "protocol/Smartdevice.pb.h"
#include "protocol/WirePeek.h"

namespace {

using protocol::PeekField;

TEST(WirePeek, FindsTheFieldAsTheDecodeReadsIt) {
    RobotMotionTrailResult s;
    s.set_deviceid("GEN00042");
    s.set_trainid(9042);
    s.set_timestamp(1767225600250);
    s.set_pos(R"({"x":1,"y":0,"z":2})");
    const std::string bytes = s.SerializeAsString();
    EXPECT_EQ(PeekField(bytes, 1), "GEN00042");
    EXPECT_EQ(PeekField(bytes, 7), s.pos());   // past varints
    EXPECT_EQ(PeekField(bytes, 8), "");        // absent
    // An envelope, then its payload.
    TwinkleMessage t;
    t.set_msgtype("smartDevice.RobotMotionTrailResult");
    t.set_bytesdata(bytes);
    EXPECT_EQ(PeekField(PeekField(t.SerializeAsString(), 3), 1), "GEN00042");
}

struct PeekCase {
    const char* what;
    std::string bytes;
};
class WirePeekFindsNothing : public testing::TestWithParam<PeekCase> {};
TEST_P(WirePeekFindsNothing, In) { EXPECT_EQ(PeekField(GetParam().bytes, 1), "") << GetParam().what; }
INSTANTIATE_TEST_SUITE_P(Bytes, WirePeekFindsNothing, testing::Values(
    PeekCase{"empty", ""},
    PeekCase{"length past the end", std::string("\x0a\x05" "ab", 4)},
    PeekCase{"length beyond any size", std::string("\x0a\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01" "ab", 13)},
    PeekCase{"tag that never ends", std::string(11, '\x80')},
    PeekCase{"group", std::string("\x0b\x0a\x01x\x0c", 5)},
    PeekCase{"cut fixed 64-bit", std::string("\x11\x01\x02", 3)},
    PeekCase{"cut fixed 32-bit", std::string("\x15\x01", 2)},
    PeekCase{"the field as a number", std::string("\x08\x01", 2)},
    PeekCase{"behind more fields than it looks at", std::string(16, '\x10') + std::string("\x0a\x01x", 3)}));

}  // namespace
