#pragma once
// Log types of the platform log, with their fixed numeric values.
enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };
