/*
 * Plain data records with no behaviour beyond their reflection lists. Inner records are declared
 * before the envelopes that hold them, because a member needs a complete type. GS_RECORD lists the
 * members by hand, so a new member has to be added there too to become part of the record.
 */
#pragma once
// Records of the service's panel API that no query of the panel uses any
// more; kept so their JSON shape stays known.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Reflection.h"

struct StudentAndSchoolId {
    std::string userId;
    std::string schoolId;
    GS_RECORD(StudentAndSchoolId, "StudentAndSchoolId", userId, schoolId)
};

struct ForecastPassRate {
    std::string forecastPassRate;
    GS_RECORD(ForecastPassRate, "ForecastPassRate", forecastPassRate)
};

// The rate sits one level down: {"code":0,"msg":"OK","result":{"forecastPassRate":"..."}}. A
// default-built envelope already reads as code 0 and "OK", so those two alone do not show that a
// reply arrived.
struct GetForecastPassRate {
    int code = 0;
    std::string msg = "OK";
    ForecastPassRate result;
    GS_RECORD(GetForecastPassRate, "GetForecastPassRate", code, msg, result)
};

struct StudentData {
    std::string userId;
    std::string schoolId;
    std::string stuName;
    GS_RECORD(StudentData, "StudentData", userId, schoolId, stuName)
};

// The counts and the rate are text, and the rate is carried as its own value, not worked out from
// the counts.
struct Project {
    std::string courseDesc;
    std::string examCount;
    std::string passCount;
    std::string rate;
    GS_RECORD(Project, "Project", courseDesc, examCount, passCount, rate)
};

struct K2TongGuoLv {
    std::string examTime;
    std::vector<Project> courseFaultAnalyseList;
    GS_RECORD(K2TongGuoLv, "K2TongGuoLv", examTime, courseFaultAnalyseList)
};

// Three levels deep: a course's rate is reached as result.courseFaultAnalyseList[i].rate.
struct TongGuoLv {
    int code = 0;
    std::string msg = "OK";
    K2TongGuoLv result;
    GS_RECORD(TongGuoLv, "TongGuoLv", code, msg, result)
};

// The time is held whole and also as year and month-day parts; nothing in the record keeps them in
// step.
struct LearningCar {
    std::string operateTime;
    std::string course;
    std::string remark;
    std::string status;
    std::string statusInfo;
    std::string userId;
    std::string stuId;
    std::string jxId;
    std::string order;
    std::string operateYear;
    std::string operateMonthAndDay;
    std::string trainingDuration;
    std::string qualifiedStatus;
    GS_RECORD(LearningCar, "LearningCar", operateTime, course, remark, status, statusInfo, userId, stuId, jxId, order,
              operateYear, operateMonthAndDay, trainingDuration, qualifiedStatus)
};

struct GetStudentLearningCar {
    int code = 0;
    std::string msg = "OK";
    std::vector<LearningCar> result;
    GS_RECORD(GetStudentLearningCar, "GetStudentLearningCar", code, msg, result)
};

struct SetTrainingParameters {
    std::string jxId;
    std::string userId;
    std::string deviceId;
    // Both times are 64-bit numbers, unlike the text times of the records above; the type does not
    // tell their unit.
    std::int64_t beginTime = 0;
    std::int64_t endTime = 0;
    int size = 0;
    GS_RECORD(SetTrainingParameters, "SetTrainingParameters", jxId, userId, deviceId, beginTime, endTime, size)
};
