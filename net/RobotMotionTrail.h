/*
 * Holds message contents in ordinary strings and 64-bit integers, so code that reads a record
 * needs no protobuf accessors. Each struct pairs a SetServerResult that copies from the message
 * with a GS_RECORD line that names the type and its fields.
 */
#pragma once
// Plain copies of three protocol messages (declared; nothing fills them).
#include <cstdint>
#include <string>

#include "foundation/Reflection.h"
#include "protocol/Smartdevice.pb.h"

namespace Assets::Scripts {

struct RobotMotionTrail {
    std::string Deviceid;
    std::int64_t Trainid = 0;
    std::string Jxid;
    std::int64_t Taskid = 0;
    std::string CourseKey;
    std::int64_t Timestamp = 0;
    std::string Pos;
    std::string Rot;
    std::string Info;
    std::string ClientType;
    // The sample's signal is not copied.
    void SetServerResult(const ::RobotMotionTrailResult& message);
    // The field list is kept by hand: a new member has to be added here and in SetServerResult as
    // well.
    GS_RECORD(RobotMotionTrail, "Assets.Scripts.RobotMotionTrail", Deviceid, Trainid, Jxid, Taskid, CourseKey,
              Timestamp, Pos, Rot, Info, ClientType)
};

struct SystemInstructionData {
    std::string Deviceid;
    // Filled from the message's instructioncode; GS_RECORD takes this exact spelling, so a rename
    // must change both.
    std::int64_t InstucitongCode = 0;
    void SetServerResult(const ::SystemInstruction& message);
    GS_RECORD(SystemInstructionData, "Assets.Scripts.SystemInstructionData", Deviceid, InstucitongCode)
};

struct RobotTrainingCourseResp {
    std::string jxId;
    std::string userId;
    std::string deviceId;
    std::string courseName;
    std::string coursePhase;
    void SetServerResult(const ::RobotTrainingCourseRespMessage& message);
    GS_RECORD(RobotTrainingCourseResp, "Assets.Scripts.RobotTrainingCourseResp", jxId, userId, deviceId, courseName,
              coursePhase)
};

}  // namespace Assets::Scripts
