#pragma once
// Roster setters the dispatcher uses for brake results and course phases.
#include <string>

class DateProcess {
public:
    DateProcess() = delete;
    // "1" is onBreak, anything else none.
    static void SetBreakState(const std::string& deviceId, const std::string& isBreak);
    static void SetCoursePhase(const std::string& deviceId, const std::string& coursePhase);
    static void SetTraining(const std::string& deviceId, const std::string& courseType);
};
