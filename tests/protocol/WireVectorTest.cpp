// Byte-exact encodings, each decoded back to an equal message.
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>
#include <google/protobuf/message.h>

#include "protocol/MessageEquality.h"
#include "protocol/MessageParse.h"
#include "protocol/Smartdevice.pb.h"
#include "protocol/SmartdeviceReflection.h"
#include "protocol/TwinkleEnvelope.h"
#include "tests/protocol/TestBytes.h"

using google::protobuf::Message;
using prototest::Bytes;
using prototest::Hex;

namespace {

// One message and its exact encoding. The hex is spaced for reading and is turned into bytes by
// the test.
struct WireCase {
    const char* name;
    std::function<std::unique_ptr<Message>()> build;
    const char* hex;
};

void PrintTo(const WireCase& c, std::ostream* os) { *os << c.name; }

// The message type is given explicitly because it can't be deduced from a generic lambda. The
// filler is captured by value, since the returned builder runs long after the case table was set
// up, and each call makes a fresh message.
template <class M>
std::function<std::unique_ptr<Message>()> Make(std::function<void(M&)> fill) {
    return [fill] {
        auto m = std::make_unique<M>();
        fill(*m);
        return std::unique_ptr<Message>(std::move(m));
    };
}

class WireVector : public testing::TestWithParam<WireCase> {};

TEST_P(WireVector, EncodesToTheBytesAndDecodesBack) {
    const auto message = GetParam().build();
    const std::string expected = Bytes(GetParam().hex);
    // Both sides go through Hex, so a mismatch is printed as readable byte pairs, not raw binary.
    EXPECT_EQ(Hex(message->SerializeAsString()), Hex(expected));
    // The computed size must agree with what is written, as it is the length put in front of a
    // nested message.
    EXPECT_EQ(message->ByteSizeLong(), expected.size());
    // New() makes an empty message of the same concrete type, which the caller owns; the test
    // itself only knows the base class.
    std::unique_ptr<Message> decoded(message->New());
    // ParseInto returns an optional error, so no value means success.
    ASSERT_FALSE(protocol::ParseInto(*decoded, expected).has_value());
    EXPECT_TRUE(protocol::MessageEquals(*decoded, *message));
}

// A tag is the field number times 8 plus the wire type, written as a varint. Fields up to 15 fit
// one byte; field 16 as a string gives 130, hence 82 01, and field 33 gives 266, hence 8A 02.
// Field 36 as a bool has wire type 0 and gives 288, hence A0 02. A negative int32 is sign-extended
// to 64 bits first, which is why -1 takes ten bytes.
INSTANTIATE_TEST_SUITE_P(
    Schema, WireVector,
    testing::Values(
        WireCase{"Entry_Field16TwoByteTag", Make<StudentPageInfoMessage>([](auto& m) { m.set_ippassword("x"); }),
                 "82 01 01 78"},
        WireCase{"Entry_AreaIdField33", Make<StudentPageInfoMessage>([](auto& m) { m.set_areaid("A"); }),
                 "8A 02 01 41"},
        WireCase{"Entry_OfficeDeviceFlagField36",
                 Make<StudentPageInfoMessage>([](auto& m) { m.set_officedeviceflag(true); }), "A0 02 01"},
        WireCase{"Entry_IpcType", Make<StudentPageInfoMessage>([](auto& m) { m.set_ipctype(1); }), "F8 01 01"},
        WireCase{"Entry_Int32MinusOneTenBytes",
                 Make<StudentPageInfoMessage>([](auto& m) { m.set_lockeddeviceflag(-1); }),
                 "A8 01 FF FF FF FF FF FF FF FF FF 01"},
        WireCase{"Entry_AllDefaults", Make<StudentPageInfoMessage>([](auto&) {}), ""},
        WireCase{"CarPage_OneDefaultEntry",
                 Make<WebCarPageInfoResultMessage>([](auto& m) { m.add_studentpageinfo(); }), "0A 00"},
        WireCase{"LogonNotice_OneDefaultEntry",
                 Make<NotifyWebDeviceLogonResultMessage>([](auto& m) { m.add_studentpageinfo(); }), "0A 00"},
        WireCase{"SimulatorPage_OneDefaultEntry",
                 Make<WebSimulatorPageInfoResultMessage>([](auto& m) { m.add_studentpageinfo(); }), "0A 00"},
        WireCase{"RoadExamPage_TwoDefaultRecords",
                 Make<WebRoadExamCarPageInfoResultMessage>([](auto& m) {
                     // Each default element still costs a tag and a zero length (0A 00), so the
                     // number of elements survives encoding even when they carry no data.
                     m.add_roadxamstudentpageinfo();
                     m.add_roadxamstudentpageinfo();
                 }),
                 "0A 00 0A 00"},
        WireCase{"CarPage_EntryWithArea",
                 Make<WebCarPageInfoResultMessage>([](auto& m) { m.add_studentpageinfo()->set_areaid("A"); }),
                 "0A 04 8A 02 01 41"},
        WireCase{"CarPage_EmptyList", Make<WebCarPageInfoResultMessage>([](auto&) {}), ""},
        WireCase{"Login_OnlyFieldsTheScreenSets",
                 Make<WebLoginReqMessage>([](auto& m) {
                     // Only the fields set here appear, in order of their numbers: tags 1A, 22,
                     // 28, 32 and 50 are fields 3, 4, 5, 6 and 10. The unset fields between them
                     // leave no trace.
                     m.set_clientid("c");
                     m.set_jxid("j");
                     m.set_timestamp(5);
                     m.set_nonce("n");
                     m.set_loginflag(1);
                 }),
                 "1A 01 63 22 01 6A 28 05 32 01 6E 50 01"},
        WireCase{"Login_LaterLoginFlagZeroNotWritten",
                 Make<WebLoginReqMessage>([](auto& m) {
                     m.set_clientid("c");
                     // Assigning zero writes nothing, so only the clientId bytes remain and a
                     // receiver can't tell this from a field never set.
                     m.set_loginflag(0);
                     m.set_timestamp(0);
                 }),
                 "1A 01 63"},
        WireCase{"CallRequest_DeviceIdAlone",
                 Make<RobotCallReqMessage>([](auto& m) { m.set_deviceid("D1"); }), "0A 02 44 31"},
        WireCase{"BrakeInstruction_Apply",
                 Make<SystemInstruction>([](auto& m) {
                     // 08 02 is field 1 as a varint; 12 01 64 is field 2 as a string of length 1
                     // holding "d".
                     m.set_instructioncode(2);
                     m.set_deviceid("d");
                 }),
                 "08 02 12 01 64"},
        WireCase{"SimulatorLogin_TimeStampOne",
                 Make<WebSimulatorLoginReqMessage>([](auto& m) { m.set_timestamp(1); }), "28 01"},
        WireCase{"SimulatorLogin_DeviceId",
                 Make<WebSimulatorLoginReqMessage>([](auto& m) { m.set_deviceid("A"); }), "1A 01 41"},
        WireCase{"MonitorLogout_Jxid", Make<WebLogoutMonitorReqMessage>([](auto& m) { m.set_jxid("A"); }),
                 "12 01 41"},
        WireCase{"MonitorLogoutResp_CodeMinusOne",
                 Make<WebLogoutMonitorRespMessage>([](auto& m) { m.set_code(-1); }),
                 "08 FF FF FF FF FF FF FF FF FF 01"},
        WireCase{"RoadExamLogoutResp_CodeMinusOne",
                 Make<WebRoadExamLogoutRespMessage>([](auto& m) { m.set_code(-1); }),
                 "08 FF FF FF FF FF FF FF FF FF 01"},
        WireCase{"RoadExamLogoutResp_Ok", Make<WebRoadExamLogoutRespMessage>([](auto& m) { m.set_msg("ok"); }),
                 "12 02 6F 6B"},
        WireCase{"RoadExamDeviceLogout_Status",
                 Make<RoadExamDeviceLogoutRespMessage>([](auto& m) { m.set_devicestatus("1"); }), "1A 01 31"},
        WireCase{"RoadExamRecord_RoomCheckStatus",
                 Make<RoadExamStudentPageInfoMessage>([](auto& m) { m.set_roomcheckstatus(true); }), "30 01"},
        WireCase{"RoadExamRecord_ExamDateField23",
                 Make<RoadExamStudentPageInfoMessage>([](auto& m) { m.set_examdate("a"); }), "BA 01 01 61"},
        WireCase{"RoadExamRecord_IpPasswordField16",
                 Make<RoadExamStudentPageInfoMessage>([](auto& m) { m.set_ippassword("x"); }), "82 01 01 78"},
        WireCase{"RoadExamMotion_NegativeTimestamp",
                 Make<RoadExamMotionTrailResult>([](auto& m) { m.set_timestamp(-1); }),
                 "30 FF FF FF FF FF FF FF FF FF 01"},
        WireCase{"Motion_Int64ZeroNotWritten", Make<RobotMotionTrailResult>([](auto& m) { m.set_trainid(0); }),
                 ""},
        WireCase{"Motion_Timestamp",
                 Make<RobotMotionTrailResult>([](auto& m) { m.set_timestamp(1700000000000); }),
                 "30 80 D0 95 FF BC 31"},
        WireCase{"ShareLogin_EmptyMsg", Make<WeChatRobotShareLoginReqMessage>([](auto& m) { m.set_msg(""); }),
                 ""},
        WireCase{"RoomCheckIn_NoField", Make<RobotRoomCheckInReqMessage>([](auto&) {}), ""},
        WireCase{"Envelope_TokenEmptyNotWritten",
                 Make<TwinkleMessage>([](auto& m) {
                     m.set_msgtype("a.b");
                     // An empty string is a default as well, so the encoding ends after msgType:
                     // tag 0A, length 03 and the three characters.
                     m.set_token("");
                 }),
                 "0A 03 61 2E 62"}),
    [](const testing::TestParamInfo<WireCase>& info) { return std::string(info.param.name); });

TEST(WireVector, EveryMessageWithDefaultsIsZeroBytes) {
    // Walking the descriptor covers each message in the schema file, so a newly added one is
    // checked without touching this test.
    const auto* file = SmartdeviceReflection::Descriptor();
    auto* factory = google::protobuf::MessageFactory::generated_factory();
    for (int i = 0; i < file->message_type_count(); ++i) {
        // The prototype belongs to the factory and must not be deleted; the objects made from it
        // by New() belong to the test.
        const Message* prototype = factory->GetPrototype(file->message_type(i));
        ASSERT_NE(prototype, nullptr);
        std::unique_ptr<Message> fresh(prototype->New());
        EXPECT_EQ(fresh->SerializeAsString(), "") << prototype->GetTypeName();
        std::unique_ptr<Message> decoded(prototype->New());
        // Zero bytes are a valid encoding and decode to a message full of defaults, so an empty
        // payload must not be treated as an error.
        EXPECT_FALSE(protocol::ParseInto(*decoded, "").has_value());
        EXPECT_TRUE(protocol::MessageEquals(*decoded, *fresh));
    }
}

TEST(WireVector, HeartbeatEnvelopeWithDefaultInnerIs26Bytes) {
    auto frame = protocol::Wrap(SmartDeviceType::HeartbeatReq, HeartbeatReq{});
    ASSERT_TRUE(frame.Ok());
    EXPECT_EQ(frame->size(), 26u);
    // 0A is the tag of msgType and 18 its length, 24 in decimal: twelve characters of prefix and
    // twelve of HeartbeatReq. With the two leading bytes that makes 26. The default inner message
    // encodes to nothing, so no payload field follows.
    EXPECT_EQ(*frame, Bytes("0A 18") + "smartDevice.HeartbeatReq");

    auto envelope = protocol::Unwrap(*frame);
    ASSERT_TRUE(envelope.Ok());
    EXPECT_EQ(envelope->kind, SmartDeviceType::HeartbeatReq);
    // The absent payload field reads back as empty, and parsing that must still yield a usable
    // HeartbeatReq.
    EXPECT_EQ(envelope->payload, "");
    auto inner = protocol::ParseAs<HeartbeatReq>(envelope->payload);
    ASSERT_TRUE(inner.Ok());
    EXPECT_TRUE(protocol::MessageEquals(*inner, HeartbeatReq{}));
}

TEST(WireVector, EnvelopeFieldsInOrderWithTags10And26) {
    HeartbeatReq beat;
    beat.set_clientid("1|c");
    beat.set_jxid("s");
    beat.set_screenlogintype("2");
    auto frame = protocol::Wrap(SmartDeviceType::HeartbeatReq, beat);
    ASSERT_TRUE(frame.Ok());
    const std::string inner = beat.SerializeAsString();
    // The expected frame is put together by hand: 1A is the tag of field 3 with a length, and
    // field 2 is unset and so skipped. Casting the size to one char is a correct varint only below
    // 128, which these short strings stay well under; a larger inner message would need
    // prototest::Varint here.
    EXPECT_EQ(Hex(*frame), Hex(Bytes("0A 18") + "smartDevice.HeartbeatReq" + Bytes("1A") +
                               static_cast<char>(inner.size()) + inner));
}

}  // namespace
