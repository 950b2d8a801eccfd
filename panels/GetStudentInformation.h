/*
 * A reply envelope around a single student record rather than a list, both described to the
 * reflection layer by GS_RECORD.
 */
#pragma once
// Reply of the student base-information request.
#include <string>

#include "foundation/Reflection.h"

struct StudentInformation {
    std::string id;
    std::string name;
    std::string sexName;
    int age = 0;
    std::string classesName;
    std::string stuCoachName2;
    std::string trainingDuration;
    std::string trainingHours;
    std::string trainingMinutes;
    int trainingCount = 0;
    // LiveToRatePanel compares this with "C2" exactly.
    std::string carType;
    // Starts as the text for "no exam booked yet", so a default record never shows a blank date.
    std::string examDate = "未约考";
    GS_RECORD(StudentInformation, "StudentInformation", id, name, sexName, age, classesName, stuCoachName2,
              trainingDuration, trainingHours, trainingMinutes, trainingCount, carType, examDate)
};

struct GetStudentInformation {
    int code = 0;
    std::string msg = "OK";
    StudentInformation result;
    GS_RECORD(GetStudentInformation, "GetStudentInformation", code, msg, result)
};
