// Wrapping inner messages into envelopes, reading frames back, and the
// kind -> inner-message table.
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "protocol/MessageEquality.h"
#include "protocol/MessageKinds.h"
#include "protocol/Smartdevice.pb.h"
#include "protocol/TwinkleEnvelope.h"
#include "tests/protocol/TestBytes.h"

using prototest::Bytes;
using protocol::ErrorCode;

namespace {

RobotMotionTrailResult Sample() {
    RobotMotionTrailResult sample;
    sample.set_deviceid("car-7");
    // The value needs more than 32 bits, so the sample also covers a timestamp of more than int
    // width.
    sample.set_timestamp(1700000000000);
    sample.set_pos(R"({"x":1.5,"y":0.0,"z":-2.0})");
    sample.set_rot(R"({"x":0.0,"y":0.7,"z":0.0,"w":0.7})");
    sample.set_signal(R"({"s22":"113.1","s23":"23.2"})");
    return sample;
}

TEST(Envelope, WrapsWithKindTextNoTokenAndTheInnerBytes) {
    const RobotMotionTrailResult sample = Sample();
    auto frame = protocol::Wrap(SmartDeviceType::RobotMotionTrailResult, sample);
    ASSERT_TRUE(frame.Ok()) << frame.Error().text;

    // Parsed directly, without Unwrap, so that a mistake shared by Wrap and Unwrap cannot hide.
    TwinkleMessage raw;
    ASSERT_TRUE(raw.ParseFromString(*frame));
    EXPECT_EQ(raw.msgtype(), "smartDevice.RobotMotionTrailResult");
    EXPECT_EQ(raw.token(), "");
    EXPECT_EQ(raw.bytesdata(), sample.SerializeAsString());
    const std::string inner = sample.SerializeAsString();
    // 0A 22 is field 1 with length 34, the 12 characters of "smartDevice." plus 22 of the kind
    // name. 1A is field 3; its length goes through Varint because it takes a second byte from 128
    // on.
    EXPECT_EQ(*frame, Bytes("0A 22") + "smartDevice.RobotMotionTrailResult" + Bytes("1A") +
                          prototest::Varint(inner.size()) + inner);  // no field 2 at all

    auto envelope = protocol::Unwrap(*frame);
    ASSERT_TRUE(envelope.Ok());
    EXPECT_EQ(envelope->kind, SmartDeviceType::RobotMotionTrailResult);
    EXPECT_EQ(envelope->msgType, "smartDevice.RobotMotionTrailResult");
    auto decoded = protocol::ParseInner(envelope->kind, envelope->payload);
    ASSERT_TRUE(decoded.Ok());
    EXPECT_TRUE(protocol::MessageEquals(**decoded, sample));
}

TEST(Envelope, RefusesKindsThatCannotBeSent) {
    // The cast yields an enum value without a name, so there is no kind text to put into the
    // frame.
    auto unnamed = protocol::Wrap(static_cast<SmartDeviceType>(42), HeartbeatReq{});
    ASSERT_FALSE(unnamed.Ok());
    EXPECT_EQ(unnamed.Error().code, ErrorCode::UnnamedKind);

    // The table ties this kind to the message HeartbeatReq, so another type is refused before a
    // receiver could misread its bytes.
    auto wrongType = protocol::Wrap(SmartDeviceType::HeartbeatReq, WebLoginReqMessage{});
    ASSERT_FALSE(wrongType.Ok());
    EXPECT_EQ(wrongType.Error().code, ErrorCode::WrongMessageType);
    EXPECT_NE(wrongType.Error().text.find("HeartbeatReq"), std::string::npos);

    // A kind without a table entry takes whatever message the sender gives.
    auto untyped = protocol::Wrap(SmartDeviceType::WebLogonResult, WebLogonRespMessage{});
    EXPECT_TRUE(untyped.Ok());
}

TEST(Envelope, FrameSizeLimit) {
    // These four bytes are well-formed protobuf with msgType "a."; they are refused for their
    // length alone, one below the smallest frame of 5.
    auto four = protocol::Unwrap(Bytes("0A 02 61 2E"));
    ASSERT_FALSE(four.Ok());
    EXPECT_EQ(four.Error().code, ErrorCode::TooShort);
    EXPECT_FALSE(protocol::Unwrap("").Ok());

    auto five = protocol::Unwrap(Bytes("0A 03") + "x.4");
    ASSERT_TRUE(five.Ok());
    // The kind text may end in a number instead of a name: the 4 after the dot selects this kind.
    EXPECT_EQ(five->kind, SmartDeviceType::WebQorviAppLoginReq);
    EXPECT_EQ(five->payload, "");
}

TEST(Envelope, MalformedFramesAreErrorsNotHalfEnvelopes) {
    prototest::QuietLog quiet;
    const std::string good = *protocol::Wrap(SmartDeviceType::RobotMotionTrailResult, Sample());
    // Each frame here has at least 5 bytes, so it passes the length check and fails in the decoder
    // instead. 0A 18, for example, announces 24 bytes where 16 follow.
    for (const std::string& bad : {
             good.substr(0, good.size() - 3),        // ends inside bytesData
             Bytes("FF FF FF FF FF FF"),             // runaway varint tag
             Bytes("0A 18") + "smartDevice.Hear",    // length past the end
             Bytes("0B 01 02 03 04 05"),             // wire type 3 (group start) never closed
             Bytes("0A 05 61 2E FF FE 41"),          // msgType not UTF-8
         }) {
        auto result = protocol::Unwrap(bad);
        ASSERT_FALSE(result.Ok()) << prototest::Hex(bad);
        EXPECT_EQ(result.Error().code, ErrorCode::Malformed);
        EXPECT_NE(result.Error().text.find("TwinkleMessage"), std::string::npos);
    }
}

// The dispatcher's kept envelope: a bad frame after a good one leaves it
// cleared, never holding the earlier frame's kind or bytes.
TEST(Envelope, ReadingIntoAKeptEnvelopeClearsItOnFailure) {
    prototest::QuietLog quiet;
    const std::string good = *protocol::Wrap(SmartDeviceType::RobotMotionTrailResult, Sample());
    TwinkleMessage kept;
    ASSERT_FALSE(protocol::UnwrapInto(good, kept).has_value());
    EXPECT_EQ(kept.msgtype(), "smartDevice.RobotMotionTrailResult");
    EXPECT_EQ(kept.bytesdata(), Sample().SerializeAsString());
    for (const std::string& bad : {good.substr(0, 4), good.substr(0, good.size() - 3)}) {
        // The good frame is read again before each bad one, so that the clearing seen below
        // belongs to this bad frame and not to an earlier round.
        ASSERT_FALSE(protocol::UnwrapInto(good, kept).has_value());
        auto error = protocol::UnwrapInto(bad, kept);
        ASSERT_TRUE(error.has_value()) << prototest::Hex(bad);
        // The 4-byte piece is stopped by the length check, the longer one by the decoder; the
        // envelope has to be cleared on both paths.
        EXPECT_EQ(error->code, bad.size() < protocol::MinFrameSize ? ErrorCode::TooShort : ErrorCode::Malformed);
        EXPECT_EQ(kept.msgtype(), "");
        EXPECT_EQ(kept.bytesdata(), "");
    }
}

TEST(Envelope, TokenAndUndeclaredFieldsAreIgnored) {
    TwinkleMessage withToken;
    withToken.set_msgtype("smartDevice.ScreenAviResp");
    withToken.set_token("session-abc");
    // An empty message serializes to no bytes, so the empty payload below is the true content and
    // not a loss.
    withToken.set_bytesdata(ScreenAviResp().SerializeAsString());
    // Fields can be appended to serialized bytes because a message is a plain sequence of them; 98
    // 06 is 24 + 6 * 128 = 792 = 99 * 8.
    const std::string frame = withToken.SerializeAsString() + Bytes("98 06 07");  // field 99 varint 7

    auto envelope = protocol::Unwrap(frame);
    ASSERT_TRUE(envelope.Ok());
    EXPECT_EQ(envelope->kind, SmartDeviceType::ScreenAviResp);
    EXPECT_EQ(envelope->payload, "");
}

TEST(Envelope, UnrecognisedKindTextIsKindZeroWithPayloadKept) {
    TwinkleMessage raw;
    raw.set_msgtype("smartDevice.SomethingNew");
    // The text has no zero byte, so the conversion from a C string keeps it whole, and the hex
    // escape ends at Z, which is no hex digit.
    raw.set_bytesdata("\x0A\x01Z");
    auto envelope = protocol::Unwrap(raw.SerializeAsString());
    ASSERT_TRUE(envelope.Ok());
    // The read still succeeds, so a caller learns of the unknown kind from this value and not from
    // an error.
    EXPECT_EQ(envelope->kind, SmartDeviceType::UnkownException);
    EXPECT_EQ(envelope->payload, "\x0A\x01Z");
}

TEST(MessageKinds, TableOfInnerMessages) {
    const std::map<int, std::string> expected = {
        {4, "WebLoginReqMessage"},
        {6, "WebLogoutReqMessage"},
        {8, "WebCarPageInfoResultMessage"},
        {18, "HeartbeatReq"},
        {20, "NotifyWebDeviceLogonResultMessage"},
        {21, "NotifyWebDeviceLogoutResultMessage"},
        {22, "StudentPageInfoMessage"},
        {23, "RobotMotionTrailResult"},
        {24, "RobotCallReqMessage"},
        {27, "RobotRoomCheckInReqMessage"},
        {28, "RobotRoomCheckOutReqMessage"},
        {29, "SystemInstruction"},
        {30, "SystemBreakResultResp"},
        {34, "RobotTrainingCourseRespMessage"},
        {36, "PhoneErrorCourseInfoResultMessage"},
        {37, "ScreenAviReq"},
        {38, "ScreenAviResp"},
        {41, "ScreenCallingHeartbeatReqMessage"},
    };
    // The range starts two below zero and ends two values past the last kind, so numbers outside
    // the enum must also give no inner message.
    for (int value = -2; value < protocol::SmartDeviceTypeCount + 2; ++value) {
        SCOPED_TRACE(value);
        const auto kind = static_cast<SmartDeviceType>(value);
        const auto* prototype = protocol::InnerPrototype(kind);
        auto fresh = protocol::NewInnerMessage(kind);
        auto it = expected.find(value);
        if (it == expected.end()) {
            EXPECT_EQ(prototype, nullptr);
            EXPECT_EQ(fresh, nullptr);
            // Empty bytes decode as a valid message of a known type, so this error can only stem
            // from the missing table entry.
            auto parsed = protocol::ParseInner(kind, "");
            ASSERT_FALSE(parsed.Ok());
            EXPECT_EQ(parsed.Error().code, ErrorCode::NoInnerMessage);
        } else {
            ASSERT_NE(prototype, nullptr);
            EXPECT_EQ(prototype->GetDescriptor()->full_name(), it->second);
            ASSERT_NE(fresh, nullptr);
            // The prototype is shared while the fresh message is the caller's to fill, so they
            // must be different objects of one type.
            EXPECT_NE(fresh.get(), prototype);
            EXPECT_EQ(fresh->GetDescriptor(), prototype->GetDescriptor());
            EXPECT_EQ(fresh->ByteSizeLong(), 0u);
        }
    }
}

TEST(MessageKinds, InnerBytesThatDoNotDecodeAreAnError) {
    // 22 05 promises five bytes for field 4 and only two follow; ParseInner has to pass the
    // failure on with the inner type's name.
    auto parsed = protocol::ParseInner(SmartDeviceType::ScreenAviResp, Bytes("22 05 72 30"));
    ASSERT_FALSE(parsed.Ok());
    EXPECT_EQ(parsed.Error().code, ErrorCode::Malformed);
    EXPECT_NE(parsed.Error().text.find("ScreenAviResp"), std::string::npos);
}

}  // namespace
