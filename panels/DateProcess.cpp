/*
 * Writes one value for a device into its roster record; an unknown id is logged and changes
 * nothing. If the device is the selected one, a new brake state or phase is also passed to the
 * detail panel when that exists, while a course type is just stored.
 */
#include "panels/DateProcess.h"

#include "engine/app/Log.h"
#include "foundation/Reflection.h"
#include "net/AllState.h"
#include "panels/UpdateInfomation.h"

void DateProcess::SetBreakState(const std::string& deviceId, const std::string& isBreak) {
    EBreakState state = isBreak == "1" ? EBreakState::onBreak : EBreakState::none;
    StudentPageInfo* record = AllState::StudentPage.Find(deviceId);
    if (!record) {
        engine::Log::Error("传入一个字典里没有的id信息的刹车状态deviceId=" + deviceId +
                           ",breakStatus=" + refl::EnumToString(state));
        return;
    }
    // Replaces whatever state is there, so an answer from the car also ends a pending Breaking or
    // UnBreaking wait on the brake button.
    record->breakStatus = state;
    if (deviceId == AllState::_currentStudentDeviceID) {
        if (UpdateInfomation* panel = UpdateInfomation::Instance.Get()) panel->NeedUpdateBreak();
    }
}

void DateProcess::SetCoursePhase(const std::string& deviceId, const std::string& coursePhase) {
    StudentPageInfo* record = AllState::StudentPage.Find(deviceId);
    if (!record) {
        engine::Log::Error("不存在的设备id=" + deviceId + ",训练课程=" + coursePhase);
        return;
    }
    record->Phase = coursePhase;
    if (deviceId == AllState::_currentStudentDeviceID) {
        if (UpdateInfomation* panel = UpdateInfomation::Instance.Get()) panel->isShowLianxiMode = true;
    }
}

void DateProcess::SetTraining(const std::string& deviceId, const std::string& courseType) {
    StudentPageInfo* record = AllState::StudentPage.Find(deviceId);
    if (!record) {
        engine::Log::Error("传入一个字典里没有的id信息的训练课程类型信息                " + deviceId);
        return;
    }
    record->CourseType = courseType;
}
