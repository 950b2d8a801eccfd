/*
 * Copies each protocol message field by field into its plain record. A call overwrites every field
 * of the record, so a reused one keeps nothing from an earlier message; a field the message leaves
 * unset arrives as its protobuf default.
 */
#include "net/RobotMotionTrail.h"

namespace Assets::Scripts {

void RobotMotionTrail::SetServerResult(const ::RobotMotionTrailResult& m) {
    Deviceid = m.deviceid();
    Trainid = m.trainid();
    Jxid = m.jxid();
    Taskid = m.taskid();
    CourseKey = m.coursekey();
    Timestamp = m.timestamp();
    Pos = m.pos();
    Rot = m.rot();
    Info = m.info();
    ClientType = m.clienttype();
}

void SystemInstructionData::SetServerResult(const ::SystemInstruction& m) {
    Deviceid = m.deviceid();
    InstucitongCode = m.instructioncode();
}

void RobotTrainingCourseResp::SetServerResult(const ::RobotTrainingCourseRespMessage& m) {
    jxId = m.jxid();
    userId = m.userid();
    deviceId = m.deviceid();
    courseName = m.coursename();
    coursePhase = m.coursephase();
}

}  // namespace Assets::Scripts
