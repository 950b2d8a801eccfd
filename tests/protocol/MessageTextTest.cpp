// The diagnostic JSON text of messages: compact, schema names, no credentials.
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "protocol/MessageText.h"
#include "protocol/Smartdevice.pb.h"
#include "protocol/TwinkleEnvelope.h"
#include "tests/protocol/TestBytes.h"

using protocol::DiagnosticJson;

namespace {

// Shared by each filled entry, so one search for this value finds a leaked password even where it
// would appear under another key.
constexpr const char* kPassword = "Cam#Secret77";

// The roster entry and the road exam record are separate generated classes that happen to share
// these setters, so a template fills either. The ip and account are set beside the password so
// that the expected texts can show its neighbours are kept.
template <class Entry>
void FillEntry(Entry& entry, const std::string& device) {
    entry.set_deviceid(device);
    entry.set_ip("10.0.0.9");
    entry.set_ipaccount("admin");
    entry.set_ippassword(kPassword);
}

TEST(MessageText, CompactWithSchemaNames) {
    HeartbeatReq beat;
    beat.set_clientid("133|c1");
    beat.set_jxid("s1");
    beat.set_screenlogintype("2");
    // The whole text is compared, which rules out any space or line break. The keys keep the
    // schema's capitals (clientId) although the generated setters are all lower case.
    EXPECT_EQ(DiagnosticJson(beat), R"({"clientId":"133|c1","jxId":"s1","screenLoginType":"2"})");
    // A message with no field set still gives a valid JSON object, not an empty string.
    EXPECT_EQ(DiagnosticJson(HeartbeatReq{}), "{}");
}

TEST(MessageText, DefaultsLeftOutInt64QuotedListsAsArrays) {
    RobotMotionTrailResult sample;
    sample.set_deviceid("d");
    // The proto3 JSON mapping puts 64-bit integers in quotes, because readers that hold numbers as
    // doubles lose digits above 2^53.
    sample.set_timestamp(1700000000000);
    // A plain proto3 number has no presence, so setting it to 0 equals never setting it, and
    // trainId must be missing from the text.
    sample.set_trainid(0);
    EXPECT_EQ(DiagnosticJson(sample), R"({"deviceId":"d","timestamp":"1700000000000"})");

    SystemInstruction brake;
    // An int32 stays a bare number, unlike the quoted int64 above.
    brake.set_instructioncode(2);
    EXPECT_EQ(DiagnosticJson(brake), R"({"instructionCode":2})");

    WebRoadExamCarPageInfoResultMessage page;
    page.add_roadxamstudentpageinfo()->set_roomcheckstatus(true);
    // This element keeps only defaults, yet it must hold its place as {} so that the text still
    // shows how many elements the list has.
    page.add_roadxamstudentpageinfo();
    EXPECT_EQ(DiagnosticJson(page), R"({"roadxamStudentPageInfo":[{"roomCheckStatus":true},{}]})");
}

TEST(MessageText, RosterEntriesNeverShowTheCameraPassword) {
    StudentPageInfoMessage entry;
    FillEntry(entry, "car-1");
    const std::string text = DiagnosticJson(entry);
    // An exact match shows that ipPassword alone is dropped, while the other three fields stay in
    // schema order.
    EXPECT_EQ(text, R"({"deviceid":"car-1","ip":"10.0.0.9","ipAccount":"admin"})");
    EXPECT_EQ(entry.ippassword(), kPassword);  // the message keeps it for the roster

    RoadExamStudentPageInfoMessage record;
    FillEntry(record, "road-1");
    // Two searches, because they catch different failures: the key with a masked value, or the
    // value under a different key.
    EXPECT_EQ(DiagnosticJson(record).find("ipPassword"), std::string::npos);
    EXPECT_EQ(DiagnosticJson(record).find(kPassword), std::string::npos);
    EXPECT_EQ(record.ippassword(), kPassword);
}

// One list message to print. The builder returns the base class, so a single test body can serve
// list types that have nothing else in common; the key is the JSON name of the repeated field.
struct ListCase {
    const char* name;
    std::function<std::unique_ptr<google::protobuf::Message>()> build;
    const char* key;
};

// GoogleTest finds this by argument-dependent lookup and shows the case name in failures; a
// std::function has no readable form of its own.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

// The list type must be named by the caller, as it can't be deduced from the arguments. The add
// callable appends one element and returns a pointer to it, which hides that the repeated field
// isn't called the same in each list.
template <class List, class Add>
ListCase Case(const char* name, Add add, const char* key) {
    return {name,
            [add] {
                auto list = std::make_unique<List>();
                FillEntry(*add(*list), "first");
                // A second entry catches redaction that stops after the first element; the test
                // looks for this device name later.
                FillEntry(*add(*list), "second");
                return std::unique_ptr<google::protobuf::Message>(std::move(list));
            },
            key};
}

class ListText : public testing::TestWithParam<ListCase> {};

TEST_P(ListText, EveryElementLosesItsPasswordInTheTextOnly) {
    auto list = GetParam().build();
    // Taken before the call, so that a DiagnosticJson which cleared passwords in the caller's own
    // message would show up as changed bytes at the end.
    const std::string before = list->SerializeAsString();
    const std::string text = DiagnosticJson(*list);
    EXPECT_EQ(text.find(kPassword), std::string::npos) << text;
    EXPECT_EQ(text.find("ipPassword"), std::string::npos) << text;
    // For studentPageInfo this looks for "studentPageInfo":[{ in the text. Without it, an output
    // that dropped the whole list would pass the two absence checks above.
    EXPECT_NE(text.find(std::string("\"") + GetParam().key + "\":[{"), std::string::npos) << text;
    EXPECT_NE(text.find("\"second\""), std::string::npos) << text;
    EXPECT_EQ(list->SerializeAsString(), before);
}

// The last argument turns each case name into part of the test name, so names must be unique and
// hold only letters, digits or underscores. The road exam page needs its own add method and key
// because its repeated field is spelled roadxamStudentPageInfo.
INSTANTIATE_TEST_SUITE_P(
    Lists, ListText,
    testing::Values(
        Case<NotifyWebDeviceLogonResultMessage>("DeviceLogon", [](auto& l) { return l.add_studentpageinfo(); },
                                                "studentPageInfo"),
        Case<WebCarPageInfoResultMessage>("CarPage", [](auto& l) { return l.add_studentpageinfo(); },
                                          "studentPageInfo"),
        Case<NotifyWebSimulatorLogonResultMessage>("SimulatorLogon",
                                                   [](auto& l) { return l.add_studentpageinfo(); },
                                                   "studentPageInfo"),
        Case<WebSimulatorPageInfoResultMessage>("SimulatorPage", [](auto& l) { return l.add_studentpageinfo(); },
                                                "studentPageInfo"),
        Case<NotifyWebRoadExamLogonResultMessage>("RoadExamLogon",
                                                  [](auto& l) { return l.add_studentpageinfo(); },
                                                  "studentPageInfo"),
        Case<WebRoadExamCarPageInfoResultMessage>("RoadExamPage",
                                                  [](auto& l) { return l.add_roadxamstudentpageinfo(); },
                                                  "roadxamStudentPageInfo"),
        Case<RoadExamGetTimeRespMessage>("RoadExamTime", [](auto& l) { return l.add_studentpageinfo(); },
                                         "studentPageInfo")),
    [](const testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

TEST(MessageText, EnvelopeShowsPayloadSizeNotItsBytes) {
    WebCarPageInfoResultMessage page;
    // The password ends up inside the serialised payload, so printing bytesData in any encoding,
    // base64 included, would carry it into the text.
    FillEntry(*page.add_studentpageinfo(), "car-1");
    auto frame = protocol::Wrap(SmartDeviceType::WebCarPageInfoResult, page);
    ASSERT_TRUE(frame.Ok());
    TwinkleMessage envelope;
    ASSERT_TRUE(envelope.ParseFromString(*frame));
    // The expected size comes from the inner page itself, so the check doesn't depend on a
    // hand-counted length.
    const std::string text = DiagnosticJson(envelope);
    EXPECT_EQ(text, R"({"msgType":"smartDevice.WebCarPageInfoResult","bytesData":"<)" +
                        std::to_string(page.ByteSizeLong()) + R"( bytes>"})");

    TwinkleMessage onlyPayload;
    onlyPayload.set_bytesdata("abc");
    // Three payload bytes give <3 bytes>, and the unset msgType leaves no key behind.
    EXPECT_EQ(DiagnosticJson(onlyPayload), R"({"bytesData":"<3 bytes>"})");
}

TEST(MessageText, SessionTokenIsLeftOut) {
    WebLogonRespMessage logon;
    logon.set_code(0);
    logon.set_msg("OK");
    logon.set_token("tok-123");
    // Two fields are missing for different reasons: code is 0 and so a default, while token has a
    // value and is withheld. The message itself must still hold the token afterwards.
    EXPECT_EQ(DiagnosticJson(logon), R"({"msg":"OK"})");
    EXPECT_EQ(logon.token(), "tok-123");
}

}  // namespace

namespace {

TEST(MessageText, TextThatIsNotUtf8StillGivesADiagnostic) {
    // Keeps complaints about the bad string off the test output until the test ends.
    prototest::QuietLog quiet;
    ScreenAviReq req;
    // C3 opens a two-byte UTF-8 sequence and must be followed by a byte from 80 to BF; 28 is a
    // plain bracket, so the pair is invalid in a proto3 string.
    req.set_msg(std::string("\xC3\x28", 2));
    req.set_msgcode("s0");
    const std::string text = DiagnosticJson(req);
    // One bad string must not cost the reader the message's valid fields.
    EXPECT_NE(text.find(R"("msgCode":"s0")"), std::string::npos) << text;
    EXPECT_EQ(text.find("\xC3\x28"), std::string::npos) << text;  // no raw invalid bytes in a log line
}

}  // namespace
