#pragma once
// Roster setters the dispatcher uses for brake results and course phases.
#include <string>

#include "foundation/DateTime.h"
#include "panels/EBuriedPoint.h"
#include "panels/SetBuriedPointDate.h"

class DateProcess {
public:
    DateProcess() = delete;
    // "1" is onBreak, anything else none.
    static void SetBreakState(const std::string& deviceId, const std::string& isBreak);
    static void SetCoursePhase(const std::string& deviceId, const std::string& coursePhase);
    static void SetTraining(const std::string& deviceId, const std::string& courseType);

    // The usage event record, reused for every event.
    static inline SetBuriedPointDate setBuriedPoint;
    // One usage event; its usage time runs from `beginTime` (UTC) to now.
    static void SetBuriedPoint(EBuriedPoint buried, const std::string& source, const std::string& stuId,
                               const std::string& vehicleId, DateTime beginTime, const std::string& usageNumber);
    // A non-negative interval as [d.]hh:mm:ss[.fffffff].
    static std::string TimeSpanText(int64_t ticks);
};
