/*
 * Pairs a log kind with its text and registers both for reflection.
 */
#pragma once
// A log record (declared, not exchanged).
#include <string>

#include "foundation/Reflection.h"

enum class LogTypeEnum {
    None = 0,
    Normal = 1,
    Normal_Err = 2,
    OpenWriteLog = 3,
    CloseWriteLog = 4,
    Log_Com_SRData = 5,
    Log_Com_GPSMove = 6,
    Log_LogWarning = 7,
    Log_Exception = 8,
};
// Names the enumerators a second time, so one added to the enum has to be added here too.
GS_ENUM(LogTypeEnum, "LogTypeEnum", None, Normal, Normal_Err, OpenWriteLog, CloseWriteLog, Log_Com_SRData,
        Log_Com_GPSMove, Log_LogWarning, Log_Exception)

struct LogDataModel {
    LogTypeEnum logType = LogTypeEnum::None;
    std::string Content;
    GS_RECORD(LogDataModel, "LogDataModel", logType, Content)
};
