// Request records of the service's API: JSON names and order, defaults kept
// on reading, inherited envelope members, and the protocol copies.
#include <gtest/gtest.h>

#include "engine/core/Loop.h"
#include "foundation/JsonHelper.h"
#include "foundation/SerializeHelper.h"
#include "net/AppDataClass.h"
#include "net/AutoBrakeReqData.h"
#include "net/ConfigCarData.h"
#include "net/CourseSimulatorDataMod.h"
#include "net/LogDataModel.h"
#include "net/PathNodeInfo.h"
#include "net/RobotMotionTrail.h"
#include "net/SetCoachDate.h"
#include "net/SetSeverDate.h"
#include "net/UserData.h"
#include "net/WSMgr.h"

// Checks the plain data records exchanged with the service by turning JSON into records and
// records into JSON, and by copying protocol messages into them. Text is compared exactly where
// the member names and their order matter, and parsed back where only the values do. A member
// missing from the JSON keeps the default of its record, which is how a reply without "msg" still
// reads "OK". The records need no server; the last test alone builds a frame loop.
TEST(Records, CoachRepliesWithoutMsgKeepOk) {
    auto server = SerializeHelper::FromJson<GetSeverDate>(R"({"code":0,"result":{"result":"true"}})");
    EXPECT_EQ(server.msg, "OK");
    EXPECT_EQ(server.result.result, "true");
    auto coach = SerializeHelper::FromJson<GetCoachDate>(R"({"code":3,"result":{"coachName":"王"}})");
    EXPECT_EQ(coach.msg, "OK");
    EXPECT_EQ(coach.code, 3);
    EXPECT_EQ(coach.result.coachName, "王");
    EXPECT_EQ(SerializeHelper::ToJson(SetSeverDate{"u1", "s1"}), R"({"nuvUserId":"u1","schoolId":"s1"})");
    EXPECT_EQ(SerializeHelper::ToJson(SetCoachDate{"u1", "j1"}), R"({"nuvUserId":"u1","jxId":"j1"})");
}

// The code and message come from the shared envelope, while the type of result differs from reply
// to reply. Each parse goes through the derived type, so the test would notice if either part were
// lost.
TEST(Records, DerivedRepliesCarryTheEnvelope) {
    auto app = SerializeHelper::FromJson<ServerCommon::AppDataClass>(
        R"({"code":0,"msg":"OK","result":{"app_name":"a","app_version":"2","platform":"android","app_url":"u","forced_upgrade":1}})");
    EXPECT_EQ(app.msg, "OK");
    EXPECT_EQ(app.result.app_name, "a");
    EXPECT_EQ(app.result.forced_upgrade, 1);
    auto res = SerializeHelper::FromJson<ServerCommon::ResourceMsgJsonClass>(
        R"({"code":0,"result":{"bundle_total_version":"9","assets":[{"bundle_name":"b","bundle_version":2,"md5":"m"}]}})");
    ASSERT_EQ(res.result.assets.size(), 1u);
    EXPECT_EQ(res.result.assets[0].bundle_version, 2);
    auto err = SerializeHelper::FromJson<ServerCommon::ErrorDetailedJsonClass>(
        R"({"result":{"robotErrorList":[{"clientTimestamp":1700000000123}],"totalCount":1}})");
    // The value is far beyond the 32-bit range, so this fails if the timestamp passes through a
    // narrower integer.
    EXPECT_EQ(err.result.robotErrorList[0].clientTimestamp, 1700000000123LL);
    EXPECT_TRUE(SerializeHelper::FromJson<ServerCommon::FaceDataMsgClass>(R"({"result":{"isFirstLogin":true}})")
                    .result.isFirstLogin);
}

TEST(Records, PlainRecordsRoundTrip) {
    PathNodeInfo node;
    // Mixed values and different lengths in the two arrays, so that a swapped, reversed or
    // shortened array would not compare equal.
    node.operationLightArr = {true, false, true};
    node.steering = 0.5f;
    node.keyTypeArr = {false};
    auto back = SerializeHelper::FromJson<PathNodeInfo>(SerializeHelper::ToJson(node));
    EXPECT_EQ(back.operationLightArr, node.operationLightArr);
    EXPECT_FLOAT_EQ(back.steering, 0.5f);
    // A record without members must still become a valid empty object and not an empty string.
    EXPECT_EQ(SerializeHelper::ToJson(CourseInsExeData{}), "{}");
    EXPECT_EQ(SerializeHelper::ToJson(NetResultDataModle{}), "{}");

    LogDataModel log{LogTypeEnum::Log_Exception, "x"};
    // The enum has to come back as the same enumerator, however it is written in the JSON.
    EXPECT_EQ(SerializeHelper::FromJson<LogDataModel>(SerializeHelper::ToJson(log)).logType, LogTypeEnum::Log_Exception);

    CourseSimulatorDataMod course;
    course.course_key = "JQRDCRK";
    std::string json = SerializeHelper::ToJson(course);
    // Only the start of the text is compared. It fixes the order of the first three members and
    // shows that zero values are written out and not left out.
    EXPECT_EQ(json.rfind(R"({"course_status":0,"course_key":"JQRDCRK","course_mode":0,)", 0), 0u);
    ConfigCarData car;
    car.car_key = "k";
    EXPECT_EQ(SerializeHelper::FromJson<ConfigCarData>(SerializeHelper::ToJson(car)).car_key, "k");
}

TEST(Records, ProtocolCopiesLeaveTheSignalOut) {
    RobotMotionTrailResult m;
    m.set_deviceid("d1");
    m.set_trainid(7);
    m.set_pos("1,2,3");
    m.set_clienttype("robot");
    // Filled on purpose: with an empty signal, its absence from the copy's JSON would prove
    // nothing.
    m.set_signal("{\"s\":1}");
    Assets::Scripts::RobotMotionTrail copy;
    copy.SetServerResult(m);
    EXPECT_EQ(copy.Deviceid, "d1");
    EXPECT_EQ(copy.Trainid, 7);
    EXPECT_EQ(copy.ClientType, "robot");
    // The search is for the name and not the value, so even an empty signal member would fail
    // here.
    EXPECT_EQ(SerializeHelper::ToJson(copy).find("signal"), std::string::npos);

    SystemInstruction ins;
    ins.set_deviceid("d2");
    ins.set_instructioncode(5);
    Assets::Scripts::SystemInstructionData data;
    data.SetServerResult(ins);
    EXPECT_EQ(data.InstucitongCode, 5);
}

TEST(Records, SecondSocketManagerDoesNothing) {
    engine::Loop loop{engine::ManualClock{}};
    WSMgr* mgr = WSMgr::Instance();
    ASSERT_NE(mgr, nullptr);
    mgr->TotalInit();
    // The null argument must be tolerated, and after both calls the stored trail still has its
    // empty device id.
    mgr->OnOpen(nullptr);
    EXPECT_EQ(mgr->robotMotionTrailResult.deviceid(), "");
    // Asking again must return the same object, as callers do not hand the pointer to each other.
    EXPECT_EQ(WSMgr::Instance(), mgr);
}
