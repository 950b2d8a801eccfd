/*
 * Describes one simulator course in three layers: the state of a course, the outcome of a course
 * with its successor, and a reply that wraps the outcome. The first two share course_key and
 * task_id, by which an outcome can be matched to its course.
 */
#pragma once
// Simulator course records of the device service's wider API (declared, not exchanged).
#include <string>

#include "foundation/Reflection.h"

struct CourseSimulatorDataMod {
    int course_status = 0;
    std::string course_key;
    int course_mode = 0;
    int score = 0;
    std::string task_id;
    std::string train_id;
    int kemu = 0;
    std::string appId;
    // Written in camel case, unlike the fields around it; the GS_RECORD list has to use the same
    // spelling.
    std::string parent_task_id;
    std::string parent_course_key;
    std::string parent_course_name;
    GS_RECORD(CourseSimulatorDataMod, "CourseSimulatorDataMod", course_status, course_key, course_mode, score, task_id,
              train_id, kemu, appId, parent_task_id, parent_course_key, parent_course_name)
};

struct CourseSimulatorDataResMod {
    std::string course_key;
    int study_time = 0;
    std::string task_id;
    int score = 0;
    int pass_status = 0;
    int full_marks = 0;
    int star_count = 0;
    int badge_number = 0;
    // This field and the two after it describe the following course; left unfilled they are two
    // empty strings and status 0.
    std::string next_course;
    std::string next_course_key;
    int next_course_status = 0;
    GS_RECORD(CourseSimulatorDataResMod, "CourseSimulatorDataResMod", course_key, study_time, task_id, score,
              pass_status, full_marks, star_count, badge_number, next_course, next_course_key, next_course_status)
};

// Declares code and msg itself instead of deriving from BaseServerJsonClass, so changes to that
// base do not reach it.
struct CourseSimulatorDataResMsg {
    int code = 0;
    std::string msg;
    CourseSimulatorDataResMod result;
    GS_RECORD(CourseSimulatorDataResMsg, "CourseSimulatorDataResMsg", code, msg, result)
};
