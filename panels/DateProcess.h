#pragma once
// Roster setters the dispatcher uses for brake results and course phases.
#include <optional>
#include <string>
#include <vector>

#include "foundation/DateTime.h"
#include "foundation/DelegateList.h"
#include "panels/EBuriedPoint.h"
#include "panels/GetMinInformation.h"
#include "panels/GetTrainingInformation.h"
#include "panels/HttpState.h"
#include "panels/SetBuriedPointDate.h"

namespace engine {
class Text;
}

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
    // The same event with its usage time given (ticks of 100 ns).
    static void SendBuriedPoint(EBuriedPoint buried, const std::string& source, const std::string& stuId,
                                const std::string& vehicleId, int64_t usageTicks, const std::string& usageNumber);
    // A non-negative interval as [d.]hh:mm:ss[.fffffff].
    static std::string TimeSpanText(int64_t ticks);

    // --- Record queries ---
    // User ids of the practice query, refilled per query.
    static inline std::vector<std::string> _trainingList;
    // Body of the error query, reused.
    static inline HttpState _minMessageState;
    static inline qorvi::DelegateList<const std::vector<TrainingParameters>&> StudentWrongDate;
    static inline qorvi::DelegateList<const std::vector<MinTraining>&> MinWrongDate;

    // Practice records of the roster's signed-in students (of the shown area on a multi-area site).
    static void GetMaxWrongMessage();
    static void GetMaxTrainingDate2(const std::optional<std::string>& body);
    static void GetMaxTrainingDate(const GetTrainingInformation& reply);
    // Error records of the selected student.
    static void GetMinWrongMessage();
    static void GetMinTrainingDate2(const std::optional<std::string>& body);
    static void GetMinTrainingDate(const GetMinInformation& reply);
    // Score colour: above 0.79 "#13C2C2", above 0.59 "#FFBD00", else "#FF4D4F".
    static void SetTextColor(engine::Text* text, double ratio);
};
