#pragma once
// The roster record of one training device, filled from the device
// service's StudentPageInfoMessage.
#include <string>

#include "net/EBreakState.h"
#include "net/ECarState.h"
#include "net/NewECallState.h"

class StudentPageInfoMessage;

class StudentPageInfo {
public:
    std::string Deviceid;
    std::string StuName;
    std::string CarNumber;
    std::string StartTime;
    std::string UserId;
    bool RoomCheckStatus = false;
    std::string PassRate;
    std::string TrainId;
    std::string LicenseType;
    std::string CourseType;
    std::string Phase;
    std::string CourseName;
    EBreakState breakStatus = EBreakState::none;
    NewECallState callState = NewECallState::none;
    ECarState carState = ECarState::onLine_Student;
    std::string coachNameOrGroupName;
    std::string ip;
    std::string ipPassword;   // camera password: never logged
    std::string ipAccount;
    std::string ipRtsp;
    std::string ipPort;
    std::string currentStudentWrongDate;
    std::string currentCourse;
    std::string areaId;

    // Copies message fields 1 to 19; callState, currentStudentWrongDate,
    // currentCourse and areaId keep their values.
    void SetServerResult(const StudentPageInfoMessage& result);
};
