#pragma once
// The remote log tracker of an outside cloud log service. Off: nothing is
// sent unless the setting "logTracker.enable" is true. When on, every value
// is redacted (passwords, keys, secret settings) and URL-escaped.
// Settings: "logTracker.enable" (false), "logTracker.serviceAddr".
#include <string>

#include "foundation/Reflection.h"

namespace qorvi::Common {

enum class LogTrackerType { Default = 0, DownloadError = 1, PayError = 2, NetworkError = 3, LoginError = 4 };
GS_ENUM(LogTrackerType, "com.qorvi.Common.LogTrackerType", Default, DownloadError, PayError, NetworkError, LoginError)

class LogTracker {
public:
    static inline const std::string _project = "qorvi";
    static inline const std::string _logstore = "model";
    static std::string _serviceAddr();
    static bool _logEnable();

    static void Log(const std::string& logString, LogTrackerType type);
    // The URL Log would send (empty while off).
    static std::string TrackUrl(const std::string& logString, LogTrackerType type);
    static void SendRequest(const std::string& url);

    // Reports the HTTP layer's failed requests and downloads.
    static void Install();
};

}  // namespace qorvi::Common
