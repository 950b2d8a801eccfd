// Value equality and hashing of messages.
#include <string>
#include <unordered_set>

#include <gtest/gtest.h>

#include "protocol/MessageEquality.h"
#include "protocol/MessageParse.h"
#include "protocol/Smartdevice.pb.h"
#include "tests/protocol/TestBytes.h"

using prototest::Bytes;
using protocol::MessageEquals;
using protocol::MessageHash;
using protocol::ParseAs;

namespace {

// 0A 08 spans the 8 bytes of entry "a": 3 for its deviceid and 5 for field 32. F8 06 is 120 + 6 *
// 128 = 888 = 111 * 8, a varint. Unknown fields sit on both levels so that comparisons must look
// into nested entries too.
WebCarPageInfoResultMessage Page() {
    auto page = ParseAs<WebCarPageInfoResultMessage>(
        Bytes("0A 08 0A 01 61 82 02 02 78 79"   // entry "a" with unknown field 32
              "0A 03 0A 01 62"                  // entry "b"
              "F8 06 05"));                      // unknown field 111 on the page
    // Value() is taken without asking Ok(), so the bytes above have to stay decodable.
    return std::move(page).Value();
}

TEST(Equality, CloneIsEqualAndIndependent) {
    const WebCarPageInfoResultMessage source = Page();
    WebCarPageInfoResultMessage clone(source);
    EXPECT_TRUE(MessageEquals(clone, source));
    EXPECT_EQ(MessageHash(clone), MessageHash(source));

    // The change goes into a nested entry, where a copy that shared its list elements would alter
    // the source as well.
    clone.mutable_studentpageinfo(0)->set_stuname("changed");
    EXPECT_FALSE(MessageEquals(clone, source));
    EXPECT_EQ(source.studentpageinfo(0).stuname(), "");
}

TEST(Equality, EveryDifferenceCounts) {
    const WebCarPageInfoResultMessage base = Page();
    auto variants = std::vector<WebCarPageInfoResultMessage>(5, base);
    variants[0].mutable_studentpageinfo(1)->set_roomcheckstatus(true);
    variants[1].mutable_studentpageinfo()->RemoveLast();
    variants[2].mutable_studentpageinfo(0)->GetReflection()->MutableUnknownFields(variants[2].mutable_studentpageinfo(0))->Clear();  // nested unknown field
    variants[3].GetReflection()->MutableUnknownFields(&variants[3])->Clear();
    variants[4].mutable_studentpageinfo()->SwapElements(0, 1);  // order matters
    for (std::size_t i = 0; i < variants.size(); ++i) {
        // Both directions are asked because a comparison that only walks its first argument would
        // miss what the second has in addition, as with variant 1 and its removed entry.
        EXPECT_FALSE(MessageEquals(variants[i], base)) << i;
        EXPECT_FALSE(MessageEquals(base, variants[i])) << i;
    }
}

TEST(Equality, DefaultTextEqualsAnExplicitlyEmptyOne) {
    ScreenAviReq a;
    ScreenAviReq b;
    b.set_coachname("");
    // An empty text is this field's default, so setting it leaves the message equal to an
    // untouched one.
    EXPECT_TRUE(MessageEquals(a, b));
    EXPECT_EQ(MessageHash(a), MessageHash(b));
}

TEST(Equality, UnknownFieldsCompareByNumberNotArrivalAcrossNumbers) {
    auto a = ParseAs<WebLogoutReqMessage>(Bytes("1A 01 78 20 05"));  // unknown 3 then 4
    auto b = ParseAs<WebLogoutReqMessage>(Bytes("20 05 1A 01 78"));  // unknown 4 then 3
    auto c = ParseAs<WebLogoutReqMessage>(Bytes("20 06 1A 01 78"));
    ASSERT_TRUE(a.Ok() && b.Ok() && c.Ok());
    // The serialized bytes differ here, since unknown fields are written in the order they
    // arrived, so comparing bytes is no substitute for MessageEquals.
    EXPECT_TRUE(MessageEquals(*a, *b));
    EXPECT_EQ(MessageHash(*a), MessageHash(*b));
    EXPECT_FALSE(MessageEquals(*a, *c));
}

// Siblings with identical fields and identical bytes are still different types.
TEST(Equality, DifferentTypesAreNeverEqual) {
    WebLoginMonitorReqMessage monitor;
    WebSimulatorLoginReqMessage simulator;
    monitor.set_deviceid("d");
    simulator.set_deviceid("d");
    ASSERT_EQ(monitor.SerializeAsString(), simulator.SerializeAsString());
    EXPECT_FALSE(MessageEquals(monitor, simulator));
    // The messages in these pairs are empty and serialize to nothing, so the type alone separates
    // them.
    EXPECT_FALSE(MessageEquals(WeChatRobotShareLoginReqMessage{}, WeChatRobotShareLogoutReqMessage{}));
    EXPECT_FALSE(MessageEquals(RoadExamGetTimeRespMessage{}, NotifyWebRoadExamLogonResultMessage{}));

    auto parsed = ParseAs<WebSimulatorLoginReqMessage>(monitor.SerializeAsString());
    ASSERT_TRUE(parsed.Ok());
    EXPECT_TRUE(MessageEquals(*parsed, simulator));
}

TEST(Equality, HasherAndEqualServeUnorderedContainers) {
    // The set holds pointers, but the functors compare the messages behind them, so a and b count
    // as one although their addresses differ. A message must not change while it is in the set, or
    // its hash no longer fits its bucket.
    std::unordered_set<const google::protobuf::Message*, protocol::MessageHasher, protocol::MessageEqual> seen;
    const WebCarPageInfoResultMessage a = Page();
    const WebCarPageInfoResultMessage b = Page();
    WebSimulatorPageInfoResultMessage sameBytesOtherType;
    ASSERT_TRUE(sameBytesOtherType.ParseFromString(a.SerializeAsString()));
    EXPECT_TRUE(seen.insert(&a).second);
    EXPECT_FALSE(seen.insert(&b).second);
    EXPECT_TRUE(seen.insert(&sameBytesOtherType).second);
}

}  // namespace
