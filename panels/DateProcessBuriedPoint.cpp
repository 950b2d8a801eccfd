// DateProcess: usage events.
#include <cstdio>

#include "foundation/JsonHelper.h"
#include "livemap/NativeBridgeHelper.h"
#include "net/AllState.h"
#include "panels/DateProcess.h"

// Splits the ticks into units by division and remainder, dropping the sign. Days and fraction
// appear only when they are not zero: 1 day, 2 hours and half a second give 1.02:00:00.5000000,
// while 65 seconds give 00:01:05.
std::string DateProcess::TimeSpanText(int64_t ticks) {
    if (ticks < 0) ticks = -ticks;
    const int64_t days = ticks / DateTime::TicksPerDay;
    const int64_t hours = ticks / DateTime::TicksPerHour % 24;
    const int64_t minutes = ticks / DateTime::TicksPerMinute % 60;
    const int64_t seconds = ticks / DateTime::TicksPerSecond % 60;
    const int64_t fraction = ticks % DateTime::TicksPerSecond;
    char buf[64];
    std::string out;
    if (days) out = std::to_string(days) + ".";
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(hours),
                  static_cast<long long>(minutes), static_cast<long long>(seconds));
    out += buf;
    if (fraction) {
        // Padded to seven digits because a tick is 100 ns; without the zeros, 5 ticks would read
        // as half a second instead of .0000005.
        std::snprintf(buf, sizeof buf, ".%07lld", static_cast<long long>(fraction));
        out += buf;
    }
    return out;
}

void DateProcess::SetBuriedPoint(EBuriedPoint buried, const std::string& source, const std::string& stuId,
                                 const std::string& vehicleId, DateTime beginTime, const std::string& usageNumber) {
    SendBuriedPoint(buried, source, stuId, vehicleId, DateTime::UtcNow().Ticks() - beginTime.Ticks(), usageNumber);
}

void DateProcess::SendBuriedPoint(EBuriedPoint buried, const std::string& source, const std::string& stuId,
                                  const std::string& vehicleId, int64_t usageTicks, const std::string& usageNumber) {
    BuriedPointMessage message;
    message.source = source;
    message.CoachId = AllState::_coachID;
    message.stuId = stuId;
    message.vehicleId = vehicleId;
    message.usageTime = TimeSpanText(usageTicks);
    message.usageNumber = usageNumber;
    // setBuriedPoint is shared by all events, so both fields are overwritten before it is turned
    // into text; two threads must not do this at once.
    setBuriedPoint.eventName = refl::EnumToString(buried);
    setBuriedPoint.buriedPoint = message;
    NativeBridgeHelper::OnDataBuriedPoint(JsonHelper::ToJsonStr(setBuriedPoint));
}
