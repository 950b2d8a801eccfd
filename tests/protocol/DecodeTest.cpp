// Decoding rules: unknown fields, wrong wire types, repeated occurrences,
// merging, siblings reading each other's bytes, failures and their log lines.
#include <ostream>
#include <string>

#include <gtest/gtest.h>
#include <google/protobuf/unknown_field_set.h>

#include "engine/app/Log.h"
#include "protocol/MessageEquality.h"
#include "protocol/MessageParse.h"
#include "protocol/Smartdevice.pb.h"
#include "tests/protocol/TestBytes.h"

using prototest::Bytes;
using prototest::Hex;
using protocol::MessageEquals;
using protocol::ParseAs;

namespace {

// A tag is number * 8 + wire type, written as a varint: 82 02 is 2 + 2 * 128 = 258 = 32 * 8 + 2, a
// length-delimited field 32, and A0 02 is 288 = 36 * 8, a varint field 36.
TEST(UnknownFields, Field32OfTheRosterEntryIsKeptAndWrittenAfterField36) {
    // field 32 "z" first, then field 1 "d" and field 36 true
    const std::string input = Bytes("82 02 01 7A 0A 01 64 A0 02 01");
    auto entry = ParseAs<StudentPageInfoMessage>(input);
    ASSERT_TRUE(entry.Ok());
    EXPECT_EQ(entry->deviceid(), "d");
    EXPECT_TRUE(entry->officedeviceflag());
    ASSERT_EQ(entry->GetReflection()->GetUnknownFields(*entry).field_count(), 1);
    EXPECT_EQ(entry->GetReflection()->GetUnknownFields(*entry).field(0).number(), 32);
    // Known fields are written first and kept unknown ones behind them, so field 32 moves from the
    // front to the end and the bytes differ from the input.
    EXPECT_EQ(Hex(entry->SerializeAsString()), "0A 01 64 A0 02 01 82 02 01 7A");

    auto without = ParseAs<StudentPageInfoMessage>(Bytes("0A 01 64 A0 02 01"));
    ASSERT_TRUE(without.Ok());
    // Equality takes unknown fields into account: the two entries agree in their declared fields
    // and differ in field 32 alone.
    EXPECT_FALSE(MessageEquals(*entry, *without));
}

TEST(UnknownFields, FieldNinetyNineOfTheEnvelopeIsKept) {
    // 9A 06 is 26 + 6 * 128 = 794 = 99 * 8 + 2, so field 99 holds the single byte 41.
    auto envelope = ParseAs<TwinkleMessage>(Bytes("9A 06 01 41 0A 03 61 2E 62"));
    ASSERT_TRUE(envelope.Ok());
    EXPECT_EQ(envelope->msgtype(), "a.b");
    EXPECT_EQ(Hex(envelope->SerializeAsString()), "0A 03 61 2E 62 9A 06 01 41");
}

struct WrongWireCase {
    const char* name;
    // Points at a type's static default instance. The test only calls New() on it, so the shared
    // object stays unchanged.
    const google::protobuf::Message* prototype;
    const char* input;
    const char* rewritten;  // known fields first, then the kept one
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the struct's namespace;
// a failing case then prints its name instead of raw bytes.
void PrintTo(const WrongWireCase& c, std::ostream* os) { *os << c.name; }

class WrongWireType : public testing::TestWithParam<WrongWireCase> {};

TEST_P(WrongWireType, KnownNumberWithOtherWireTypeGoesToUnknownFields) {
    std::unique_ptr<google::protobuf::Message> m(GetParam().prototype->New());
    // ParseInto returns a value only on failure, so a wrong wire type is not a decoding error; the
    // field is merely set aside.
    ASSERT_FALSE(protocol::ParseInto(*m, Bytes(GetParam().input)).has_value());
    EXPECT_EQ(m->GetReflection()->GetUnknownFields(*m).field_count(), 1);
    EXPECT_EQ(Hex(m->SerializeAsString()), GetParam().rewritten);
}

// Where a case also has a fitting field, that one leads the rewritten text. In the second case 3A
// is 7 * 8 + 2, a known text field 7, and goes before 18, which is 3 * 8 + 0. The names become
// test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrongWireType,
    testing::Values(
        // varint under msgType: msgType stays empty
        WrongWireCase{"EnvelopeMsgTypeAsVarint", &TwinkleMessage::default_instance(), "08 05", "08 05"},
        // tag 0x18 is field 3 as a varint; deviceid is a text
        WrongWireCase{"SimulatorLoginDeviceidAsVarint", &WebSimulatorLoginReqMessage::default_instance(),
                      "18 05 3A 01 73", "3A 01 73 18 05"},
        // code as a length-delimited value
        WrongWireCase{"LogoutRespCodeAsText", &WebLogoutRespMessage::default_instance(), "0A 01 31 12 01 6B",
                      "12 01 6B 0A 01 31"},
        // undeclared field 4 of the device logout answer
        WrongWireCase{"RoadExamDeviceLogoutField4", &RoadExamDeviceLogoutRespMessage::default_instance(),
                      "22 01 78 1A 01 31", "1A 01 31 22 01 78"},
        // field 3 of the monitor logout request
        WrongWireCase{"MonitorLogoutField3", &WebLogoutMonitorReqMessage::default_instance(),
                      "1A 01 78 12 01 41", "12 01 41 1A 01 78"}),
    [](const testing::TestParamInfo<WrongWireCase>& info) { return std::string(info.param.name); });

TEST(Decode, LaterOccurrenceOfASingularFieldWins) {
    // The second occurrence replaces the first; the two texts are not joined to "ab".
    auto envelope = ParseAs<TwinkleMessage>(Bytes("0A 01 61 0A 01 62"));
    ASSERT_TRUE(envelope.Ok());
    EXPECT_EQ(envelope->msgtype(), "b");
}

TEST(Decode, ListElementsWithTheSameDeviceStaySeparate) {
    // 0A 03 opens a list element of three bytes, 0A 01 64, which is deviceid "d". A further
    // occurrence of a repeated message field adds an element, whatever it contains.
    auto page = ParseAs<WebCarPageInfoResultMessage>(Bytes("0A 03 0A 01 64 0A 03 0A 01 64"));
    ASSERT_TRUE(page.Ok());
    ASSERT_EQ(page->studentpageinfo_size(), 2);
    EXPECT_EQ(page->studentpageinfo(1).deviceid(), "d");
}

TEST(Decode, FailureClearsTheTargetAndNamesTheType) {
    ScreenAviResp resp;
    // A value set beforehand makes the clearing visible: the size of 0 below could otherwise come
    // from a message that was empty all along.
    resp.set_msgcode("r0");
    auto error = protocol::ParseInto(resp, Bytes("22 05 72 30"));  // length beyond the input
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, protocol::ErrorCode::Malformed);
    EXPECT_NE(error->text.find("ScreenAviResp"), std::string::npos);
    EXPECT_EQ(resp.ByteSizeLong(), 0u);
}

TEST(Decode, InvalidUtf8IsRefusedAndLibraryLogGoesToTheProjectLog) {
    prototest::QuietLog quiet;
    engine::LogCapture capture;
    // C3 opens a two-byte UTF-8 character, but 28 is no continuation byte (80 to BF), so the text
    // field is refused. The capture has to exist before this call to see the library's message.
    auto result = ParseAs<HeartbeatReq>(Bytes("0A 02 C3 28"));
    ASSERT_FALSE(result.Ok());
    EXPECT_TRUE(capture.Contains("protobuf: ")) << capture.All();
    EXPECT_TRUE(capture.Contains("HeartbeatReq.clientId")) << capture.All();
}

TEST(Merge, DefaultsNeverClearAndListsAppend) {
    WebRoadExamLogoutRespMessage into;
    into.set_code(5);
    into.set_msg("kept");
    WebRoadExamLogoutRespMessage empty;
    // A default value in the source counts as not set for these fields, so merging cannot bring
    // code back to 0 or empty msg.
    into.MergeFrom(empty);
    EXPECT_EQ(into.code(), 5);
    EXPECT_EQ(into.msg(), "kept");

    RoadExamStudentPageInfoMessage record;
    record.set_roomcheckstatus(true);
    record.set_stuname("A");
    RoadExamStudentPageInfoMessage other;
    other.set_carnumber("B");
    record.MergeFrom(other);
    EXPECT_TRUE(record.roomcheckstatus());
    EXPECT_EQ(record.stuname(), "A");
    EXPECT_EQ(record.carnumber(), "B");

    NotifyWebDeviceLogonResultMessage list;
    list.add_studentpageinfo()->set_deviceid("first");
    NotifyWebDeviceLogonResultMessage more;
    more.add_studentpageinfo()->set_deviceid("second");
    more.add_studentpageinfo()->set_deviceid("third");
    // List elements are appended in order, giving 1 + 2 = 3, with no replacement by index or
    // device.
    list.MergeFrom(more);
    ASSERT_EQ(list.studentpageinfo_size(), 3);
    EXPECT_EQ(list.studentpageinfo(0).deviceid(), "first");
    EXPECT_EQ(list.studentpageinfo(2).deviceid(), "third");
    more.mutable_studentpageinfo(0)->set_deviceid("changed");
    EXPECT_EQ(list.studentpageinfo(1).deviceid(), "second");  // merged copies, not shared
}

TEST(Merge, UnknownFieldsAreMergedToo) {
    auto a = ParseAs<WebLogoutReqMessage>(Bytes("0A 01 63"));
    auto b = ParseAs<WebLogoutReqMessage>(Bytes("1A 01 7A"));
    ASSERT_TRUE(a.Ok() && b.Ok());
    // 1A is 3 * 8 + 2, a field this type does not declare; merging carries it over and it is
    // written after field 1.
    a->MergeFrom(*b);
    EXPECT_EQ(Hex(a->SerializeAsString()), "0A 01 63 1A 01 7A");
}

// Bytes written by one message read by a sibling: numbers, not names, decide.
TEST(Siblings, ReadEachOthersBytesByFieldNumber) {
    TolvaSimulatorVoiceAviReqMessage voice;
    voice.set_jxid("s");
    voice.set_msgcode("c");
    voice.set_roomid("room");
    voice.set_username("user");
    // Only numbers travel in the bytes, so the value of roomid turns up in msg and that of
    // username in roomid. Distinct values make such a shift visible.
    auto avi = ParseAs<ScreenAviReq>(voice.SerializeAsString());
    ASSERT_TRUE(avi.Ok());
    EXPECT_EQ(avi->schoolid(), "s");
    EXPECT_EQ(avi->msgcode(), "c");
    EXPECT_EQ(avi->msg(), "room");
    EXPECT_EQ(avi->roomid(), "user");

    WebSimulatorLoginReqMessage simulator;
    simulator.set_appid("app");
    simulator.set_deviceid("dev");
    simulator.set_jxid("school");
    simulator.set_timestamp(9);
    auto login = ParseAs<WebLoginReqMessage>(simulator.SerializeAsString());
    ASSERT_TRUE(login.Ok());
    EXPECT_EQ(login->appid(), "app");
    EXPECT_EQ(login->clientid(), "dev");
    EXPECT_EQ(login->jxid(), "school");
    EXPECT_EQ(login->timestamp(), 9);

    WebLogoutReqMessage logout;
    logout.set_clientid("client");
    logout.set_jxid("school");
    auto roadLogout = ParseAs<WebRoadExamLogoutReqMessage>(logout.SerializeAsString());
    ASSERT_TRUE(roadLogout.Ok());
    EXPECT_EQ(roadLogout->deviceid(), "client");
    EXPECT_EQ(roadLogout->jxid(), "school");

    NotifyWebRoadExamLogoutResultMessage notice;
    notice.set_deviceid("d");
    notice.set_userid("u");
    notice.set_devicestatus("1");
    auto deviceLogout = ParseAs<RoadExamDeviceLogoutRespMessage>(notice.SerializeAsString());
    ASSERT_TRUE(deviceLogout.Ok());
    EXPECT_EQ(deviceLogout->deviceid(), "d");
    EXPECT_EQ(deviceLogout->schoolid(), "u");
    EXPECT_EQ(deviceLogout->devicestatus(), "1");
}

TEST(Siblings, RosterEntryReadAsRoadExamRecord) {
    StudentPageInfoMessage entry;
    entry.set_deviceid("d");
    entry.set_ipport("8000");
    entry.set_breakstatus("1");
    entry.set_devicelogintime("t");
    entry.set_lockeddeviceflag(3);
    entry.set_coursephase("p");
    entry.set_logintype("l");
    entry.set_softversion("v");
    entry.set_areaid("A");
    auto record = ParseAs<RoadExamStudentPageInfoMessage>(entry.SerializeAsString());
    ASSERT_TRUE(record.Ok());
    EXPECT_EQ(record->deviceid(), "d");
    EXPECT_EQ(record->ipport(), "8000");
    EXPECT_EQ(record->devicestatus(), "1");
    EXPECT_EQ(record->studentid(), "t");
    EXPECT_EQ(record->totaltime(), "");  // field 21 came as a varint
    EXPECT_EQ(record->traintime(), "p");
    EXPECT_EQ(record->examdate(), "l");
    // The three are lockeddeviceflag at 21, whose varint does not fit the text totaltime,
    // softversion at 26 and areaid at 33.
    EXPECT_EQ(record->GetReflection()->GetUnknownFields(*record).field_count(), 3);
    // known fields 1..23 first, then 21 (varint), 26 and 33 as they came
    const std::string out = record->SerializeAsString();
    // The last 11 bytes are 3 + 4 + 4: A8 01 is 168 = 21 * 8 with value 3, D2 01 is 210 = 26 * 8 +
    // 2 with "v", and 8A 02 is 266 = 33 * 8 + 2 with "A".
    EXPECT_EQ(Hex(out.substr(out.size() - 11)), "A8 01 03 D2 01 01 76 8A 02 01 41");
}

TEST(Siblings, MotionSampleReadAsRoadExamSample) {
    RobotMotionTrailResult sample;
    sample.set_deviceid("d");
    sample.set_trainid(7);
    sample.set_timestamp(11);
    sample.set_pos("P");
    sample.set_rot("R");
    sample.set_info("I");
    sample.set_clienttype("C");
    sample.set_signal("S");
    auto road = ParseAs<RoadExamMotionTrailResult>(sample.SerializeAsString());
    ASSERT_TRUE(road.Ok());
    EXPECT_EQ(road->deviceid(), "d");
    EXPECT_EQ(road->trainid(), 7);
    EXPECT_EQ(road->timestamp(), 11);
    EXPECT_EQ(road->signal(), "P");
    EXPECT_EQ(road->clienttype(), "R");
    // Eight fields were sent and five were read, pos and rot under other names; info, clienttype
    // and signal of the source find no fitting field and are kept as unknown.
    EXPECT_EQ(road->GetReflection()->GetUnknownFields(*road).field_count(), 3);
}

}  // namespace
