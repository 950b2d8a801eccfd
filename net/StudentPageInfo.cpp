/*
 * Overwrites a roster record with one server message and alerts the information panel if that
 * device is the one on show.
 */
#include "net/StudentPageInfo.h"

#include "engine/app/Log.h"
#include "net/AllState.h"
#include "panels/UpdateInfomation.h"
#include "protocol/Smartdevice.pb.h"

void StudentPageInfo::SetServerResult(const StudentPageInfoMessage& result) {
    Deviceid = result.deviceid();
    StuName = result.stuname();
    CarNumber = result.carnumber();
    if (CarNumber.empty()) engine::Log::Error("车牌号为空:Deviceid=" + Deviceid + ",StuName" + StuName);
    StartTime = result.starttime();
    UserId = result.userid();
    // A record lacking either its user id or its name is shown as not logged in, even if the
    // server did send a name.
    if (UserId.empty() || StuName.empty()) StuName = "未登录";
    RoomCheckStatus = result.roomcheckstatus();
    PassRate = result.passrate();
    TrainId = result.trainid();
    LicenseType = result.licensetype();
    CourseType = result.coursetype();
    Phase = result.phase();
    CourseName = result.coursename();
    // Any text but "1", including an empty one, means no braking. This is set before the panel is
    // notified, so the record already holds the new state.
    breakStatus = result.breakstatus() == "1" ? EBreakState::onBreak : EBreakState::none;
    if (AllState::_currentMap == ESenceInfo::smallMap && AllState::_currentStudentDeviceID == Deviceid) {
        if (UpdateInfomation* panel = UpdateInfomation::Instance.Get()) panel->NeedUpdateBreak();
    }
    carState = ECarState::onLine_Student;
    coachNameOrGroupName = result.coachnameorgroupname();
    ip = result.ip();
    ipPassword = result.ippassword();
    ipAccount = result.ipaccount();
    ipRtsp = result.iprtsp();
    ipPort = result.ipport();
}
