// The schema file as the descriptor sees it: names, order, numbering and the
// families of messages that share their fields.
#include <array>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <google/protobuf/descriptor.h>

#include "protocol/Smartdevice.pb.h"
#include "protocol/SmartdeviceReflection.h"

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;

namespace {

// The position in this array is the message's index in the descriptor, and the pairs in
// FamiliesShareTheirFields use the same positions. Inserting or moving a message therefore shifts
// those numbers too. The size is stated, so a surplus name fails to compile, whereas a missing one
// would leave a null pointer at the end.
constexpr std::array<const char*, 62> kSchemaOrder = {
    "TwinkleMessage", "UnkownExceptionMessage", "ScreenCallingHeartbeatReqMessage", "HeartbeatReq",
    "HeartbeatResult", "StudentPageInfoMessage", "DeviceChangeSiteRespMessage", "WebLoginReqMessage",
    "WebLogonRespMessage", "WebLogoutReqMessage", "WebLogoutRespMessage",
    "NotifyWebDeviceLogonResultMessage", "NotifyWebDeviceLogoutResultMessage",
    "WebCarPageInfoResultMessage", "RobotMotionTrailResult", "RobotCallReqMessage",
    "RobotCallRefuseRespMessage", "RobotCallBusyRespMessage", "RobotRoomCheckInReqMessage",
    "RobotRoomCheckOutReqMessage", "RobotTrainingCourseRespMessage", "SystemInstruction",
    "SmartDeviceWarnResp", "SystemBreakResultResp", "ScreenAviReq", "ScreenAviResp", "VobStuRecordResp",
    "ScreenLogBaseInfoSaveMessage", "RobotNotifyScreenResultMessage", "WeChatRobotShareLoginReqMessage",
    "WeChatRobotShareLogoutReqMessage", "TolvaSimulatorVoiceLoginReqMessage",
    "TolvaSimulatorVoiceLoginRespMessage", "TolvaSimulatorVoiceLogoutReqMessage",
    "TolvaSimulatorVoiceLogoutRespMessage", "TolvaSimulatorVoiceAviReqMessage",
    "TolvaSimulatorVoiceAviRespMessage", "WebSimulatorLoginReqMessage", "WebSimulatorLogonRespMessage",
    "WebSimulatorLogoutReqMessage", "WebSimulatorLogoutRespMessage", "NotifyWebSimulatorLogonResultMessage",
    "NotifyWebSimulatorLogoutResultMessage", "WebSimulatorPageInfoResultMessage",
    "PhoneErrorCourseInfoResultMessage", "WebLoginMonitorReqMessage", "WebLogonMonitorRespMessage",
    "WebLogoutMonitorReqMessage", "WebLogoutMonitorRespMessage", "NotifyWebRoadExamLogoutResultMessage",
    "NotifyWebRoadExamLogonResultMessage", "RoadExamMotionTrailResult", "RoadExamStudentPageInfoMessage",
    "WebRoadExamCarPageInfoResultMessage", "WebRoadExamLogoutReqMessage", "WebRoadExamLogoutRespMessage",
    "RoadExamCoachLoginRespMessage", "RoadExamCoachLogoutRespMessage", "RoadExamDeviceLogoutRespMessage",
    "RoadExamGetTimeReqMessage", "RoadExamGetTimeCodeReqMessage", "RoadExamGetTimeRespMessage",
};

const FileDescriptor* File() { return SmartdeviceReflection::Descriptor(); }

// The index must lie between 0 and message_type_count() - 1.
const Descriptor* At(int index) { return File()->message_type(index); }

// "number:type:name" of every field, in declaration order.
std::string Shape(const Descriptor* message) {
    // WebLogoutReqMessage, for example, gives "1:string:clientId 2:string:jxId ". The space after
    // the last field is kept on purpose by the tests: it lets them append one more field to a
    // sibling's shape and compare the result.
    std::string shape;
    for (int i = 0; i < message->field_count(); ++i) {
        const FieldDescriptor* f = message->field(i);
        // For a message field the type name alone would be just "message", and lists of two
        // different entry types would look equal, so the full name of the message is used instead.
        shape += std::to_string(f->number()) + ":" + (f->is_repeated() ? "repeated " : "") +
                 (f->message_type() ? f->message_type()->full_name() : f->type_name()) + ":" + f->name() + " ";
    }
    return shape;
}

}  // namespace

TEST(Schema, FileHeader) {
    // Fatal on failure, since each later line dereferences the file.
    ASSERT_NE(File(), nullptr);
    EXPECT_EQ(File()->name(), "Smartdevice.proto");
    EXPECT_EQ(File()->syntax(), FileDescriptor::SYNTAX_PROTO3);
    // With no package, the full name of a message is its bare name, which the next test relies on.
    EXPECT_EQ(File()->package(), "");
    EXPECT_EQ(File()->dependency_count(), 0);
    EXPECT_EQ(File()->enum_type_count(), 0);
    EXPECT_EQ(File()->service_count(), 0);
    EXPECT_EQ(File()->extension_count(), 0);
    // The generated classes and the reflection class must lead to the same descriptor object,
    // because tests here compare descriptors by pointer.
    EXPECT_EQ(TwinkleMessage::descriptor()->file(), File());
}

TEST(Schema, SixtyTwoMessagesInSchemaOrderWithBareNames) {
    // Stops the test before the loop could run past the end of the array or of the file's
    // messages.
    ASSERT_EQ(File()->message_type_count(), 62);
    for (int i = 0; i < 62; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(At(i)->name(), kSchemaOrder[static_cast<std::size_t>(i)]);
        EXPECT_EQ(At(i)->full_name(), At(i)->name());
        EXPECT_EQ(At(i)->index(), i);
    }
    // Stated as numbers apart from the array, so that reordering the schema and the array together
    // is still noticed.
    EXPECT_EQ(PhoneErrorCourseInfoResultMessage::descriptor()->index(), 44);
    EXPECT_EQ(StudentPageInfoMessage::descriptor()->index(), 5);
    EXPECT_EQ(RoadExamStudentPageInfoMessage::descriptor()->index(), 52);
}

TEST(Schema, FieldsArePlainProto3AndNumberedWithoutGaps) {
    for (int i = 0; i < File()->message_type_count(); ++i) {
        const Descriptor* m = At(i);
        SCOPED_TRACE(m->name());
        EXPECT_EQ(m->nested_type_count(), 0);
        EXPECT_EQ(m->enum_type_count(), 0);
        // A proto3 optional field would also be counted here, since protobuf wraps it in a
        // synthetic oneof.
        EXPECT_EQ(m->oneof_decl_count(), 0);
        EXPECT_EQ(m->reserved_range_count(), 0);
        for (int j = 0; j < m->field_count(); ++j) {
            const FieldDescriptor* f = m->field(j);
            // Protobuf derives the JSON name by removing underscores and capitalising the letter
            // that follows. Without underscores the two names are equal, so JSON keys match the
            // schema spelling.
            EXPECT_EQ(f->name().find('_'), std::string::npos) << f->name();
            EXPECT_EQ(f->json_name(), f->name());
            // Singular message fields have presence in proto3, so they are exempt; a scalar has it
            // only when marked optional or placed in a oneof. Without presence, a default value
            // and an unset field can't be told apart.
            EXPECT_FALSE(f->has_presence() && !f->message_type()) << f->name();
            if (f->is_repeated()) {
                ASSERT_NE(f->message_type(), nullptr) << f->name();
                // A descriptor exists once per pool, so comparing pointers is enough to tell which
                // entry message a list holds.
                EXPECT_TRUE(f->message_type() == StudentPageInfoMessage::descriptor() ||
                            f->message_type() == RoadExamStudentPageInfoMessage::descriptor());
            } else {
                // Singular fields are limited to these five types. An enum, a floating-point
                // number, an unsigned integer or a nested single message fails here.
                const auto t = f->type();
                EXPECT_TRUE(t == FieldDescriptor::TYPE_STRING || t == FieldDescriptor::TYPE_BYTES ||
                            t == FieldDescriptor::TYPE_INT32 || t == FieldDescriptor::TYPE_INT64 ||
                            t == FieldDescriptor::TYPE_BOOL)
                    << f->name();
            }
            // The roster entry is left out because its numbering has a gap, which the next test
            // covers. Elsewhere the field at position 0 has number 1, the one at position 1 has
            // number 2, and so on.
            if (m != StudentPageInfoMessage::descriptor()) {
                EXPECT_EQ(f->number(), j + 1) << f->name();
            }
        }
    }
}

TEST(Schema, RosterEntryHasNoField32) {
    const Descriptor* entry = StudentPageInfoMessage::descriptor();
    // There are 35 fields but the highest number is 36, as one number is unused.
    EXPECT_EQ(entry->field_count(), 35);
    EXPECT_EQ(entry->FindFieldByNumber(32), nullptr);
    EXPECT_EQ(entry->FindFieldByNumber(31)->name(), "ipcType");
    EXPECT_EQ(entry->FindFieldByNumber(33)->name(), "areaId");
    EXPECT_EQ(entry->FindFieldByNumber(36)->name(), "officeDeviceFlag");
    for (int j = 0; j < entry->field_count(); ++j) {
        // Positions 0 to 30 carry numbers 1 to 31, and from position 31 on the number is two
        // higher: position 31 is field 33 and position 34 is field 36. Closing the gap would
        // change the tags of all later fields and break existing encodings.
        EXPECT_EQ(entry->field(j)->number(), j < 31 ? j + 1 : j + 2);
    }
    EXPECT_EQ(RoadExamStudentPageInfoMessage::descriptor()->field_count(), 23);
}

// Spellings that differ only in case, such as jxId and jxid, produce the same lower-case C++
// accessor and the same wire bytes. A change between them would compile and decode without
// complaint, and would show only in descriptor names and JSON keys.
TEST(Schema, SpellingsKeptAsTheServiceHasThem) {
    EXPECT_EQ(WebRoadExamCarPageInfoResultMessage::descriptor()->field(0)->name(), "roadxamStudentPageInfo");
    EXPECT_EQ(HeartbeatReq::descriptor()->field(1)->name(), "jxId");
    EXPECT_EQ(RobotMotionTrailResult::descriptor()->field(2)->name(), "jxid");
    EXPECT_EQ(RobotCallReqMessage::descriptor()->field(0)->name(), "deviceid");
    EXPECT_EQ(DeviceChangeSiteRespMessage::descriptor()->field(0)->name(), "deviceId");
    EXPECT_EQ(WebSimulatorLoginReqMessage::descriptor()->field(0)->name(), "appid");
    EXPECT_EQ(WebLoginReqMessage::descriptor()->field(0)->name(), "appId");
    EXPECT_EQ(UnkownExceptionMessage::descriptor()->name(), "UnkownExceptionMessage");
}

// Messages the service's families declare with the same fields, field for field.
TEST(Schema, FamiliesShareTheirFields) {
    // Each pair holds two positions in kSchemaOrder: {4, 10} compares HeartbeatResult with
    // WebLogoutRespMessage. Equality carries over along a chain, so the pairs from {4, 10} to {1,
    // 4} tie nine messages to one shape without listing each combination.
    const std::pair<int, int> twins[] = {
        {4, 10},  {10, 32}, {32, 34}, {10, 40}, {40, 48}, {48, 55}, {55, 60}, {1, 4},
        {8, 38},  {38, 46}, {37, 45}, {39, 47}, {47, 54}, {11, 13}, {13, 41}, {41, 43},
        {12, 42}, {16, 17}, {18, 19}, {29, 30}, {31, 33}, {35, 36}, {50, 61},
    };
    for (auto [a, b] : twins) {
        SCOPED_TRACE(At(a)->name() + " / " + At(b)->name());
        // Comparing the strings covers number, type, name and order at once, and a failure prints
        // both shapes in full.
        EXPECT_EQ(Shape(At(a)), Shape(At(b)));
    }
}

// Where the schema defines a message as a sibling's fields plus or minus a few, check those.
TEST(Schema, SiblingsDifferWhereTheFamilyTablesSay) {
    // Appending works because each shape ends in a space.
    EXPECT_EQ(Shape(NotifyWebRoadExamLogoutResultMessage::descriptor()),
              Shape(NotifyWebDeviceLogoutResultMessage::descriptor()) + "3:string:deviceStatus ");
    EXPECT_EQ(Shape(WebLogoutReqMessage::descriptor()), "1:string:clientId 2:string:jxId ");
    // Numbers and types match WebLogoutReqMessage above, so the bytes of one would decode as the
    // other; only the names differ.
    EXPECT_EQ(Shape(WebRoadExamLogoutReqMessage::descriptor()), "1:string:deviceid 2:string:jxid ");
    const Descriptor* robot = RobotMotionTrailResult::descriptor();
    const Descriptor* road = RoadExamMotionTrailResult::descriptor();
    // The two motion messages agree in fields 1 to 6 and part at field 7, so neither may be
    // decoded as the other beyond that point.
    for (int n = 1; n <= 6; ++n) {
        EXPECT_EQ(robot->FindFieldByNumber(n)->name(), road->FindFieldByNumber(n)->name());
        EXPECT_EQ(robot->FindFieldByNumber(n)->type(), road->FindFieldByNumber(n)->type());
    }
    EXPECT_EQ(road->FindFieldByNumber(7)->name(), "signal");
    EXPECT_EQ(road->FindFieldByNumber(8)->name(), "clientType");
    const Descriptor* entry = StudentPageInfoMessage::descriptor();
    const Descriptor* roadEntry = RoadExamStudentPageInfoMessage::descriptor();
    // Field 13 is left out of the comparison; the other eighteen numbers must agree in name and
    // type. Both messages have each number up to 19, so the lookups don't return null.
    for (int n = 1; n <= 19; ++n) {
        if (n == 13) continue;
        EXPECT_EQ(entry->FindFieldByNumber(n)->name(), roadEntry->FindFieldByNumber(n)->name()) << n;
        EXPECT_EQ(entry->FindFieldByNumber(n)->type(), roadEntry->FindFieldByNumber(n)->type()) << n;
    }
    // The pair {35, 36} above ties the matching response to this same shape.
    EXPECT_EQ(Shape(TolvaSimulatorVoiceAviReqMessage::descriptor()),
              "1:string:jxId 2:string:deviceId 3:string:userId 4:string:msgCode 5:string:roomId 6:string:userName ");
}
