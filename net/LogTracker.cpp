/*
 * Turns one log line into a GET request to a log service and sends it without looking at the
 * reply. Install hangs a lambda on NetworkManager::logTracker, which passes reported lines to Log;
 * Log asks TrackUrl for the address and gives it to SendRequest. The settings are read again on
 * every call.
 */
#include "net/LogTracker.h"

#include "engine/app/Application.h"
#include "engine/app/Settings.h"
#include "engine/app/SystemInfo.h"
#include "engine/http/HttpClient.h"
#include "engine/http/UrlEncode.h"
#include "net/LogRedaction.h"
#include "net/NetworkManager.h"
#include "net/HttpDoor.h"

namespace qorvi::Common {

std::string LogTracker::_serviceAddr() {
    return engine::Settings::Main().GetString("logTracker.serviceAddr", "log.cloud-service.invalid");
}

bool LogTracker::_logEnable() { return engine::Settings::Main().GetBool("logTracker.enable", false); }

std::string LogTracker::TrackUrl(const std::string& logString, LogTrackerType type) {
    if (!_logEnable()) return {};
    // Redaction has to come before escaping: once "=" and quotes are percent-encoded, the filter
    // could no longer recognise a "key=value" pair or a JSON member.
    auto value = [](const std::string& v) { return engine::UrlEncode(LogRedaction::Redact(v)); };
    std::string params = "&Type=" + value(refl::EnumToString(type)) + "&Message=" + value(logString) +
                         "&Device_Model=" + value(engine::SystemInfo::deviceModel()) +
                         "&Version=" + value(engine::Application::version());
    // The call stack of the original tracker is left out: it would put raw
    // text (and a line break) into the URL.
    return "http://" + _project + "." + _serviceAddr() + "/logstores/" + _logstore + "/track?APIVersion=0.6.0" +
           params;
}

void LogTracker::Log(const std::string& logString, LogTrackerType type) {
    if (!_logEnable()) return;
    SendRequest(TrackUrl(logString, type));
}

void LogTracker::SendRequest(const std::string& url) {
    engine::HttpRequest request = engine::HttpRequest::Get(url);
    request.Header("Cache-Control", "no-cache");
    net::HttpDoor::Send(std::move(request), [](const engine::HttpResult&) {});
}

void LogTracker::Install() {
    qorvi::Manager::NetworkManager::logTracker = [](const std::string& kind, const std::string& line) {
        // Matches the exact text "DownloadError"; any other kind is reported as NetworkError.
        Log(line, kind == "DownloadError" ? LogTrackerType::DownloadError : LogTrackerType::NetworkError);
    };
}

}  // namespace qorvi::Common
