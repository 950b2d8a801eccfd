#include "protocol/ProtobufLog.h"

#include <mutex>
#include <string>

#include <google/protobuf/stubs/logging.h>

#include "engine/app/Log.h"

namespace protocol {
namespace {

void ToProjectLog(google::protobuf::LogLevel level, const char* /*filename*/, int /*line*/,
                  const std::string& message) {
    engine::LogLevel to = engine::LogLevel::Error;
    switch (level) {
        case google::protobuf::LOGLEVEL_INFO: to = engine::LogLevel::Info; break;
        case google::protobuf::LOGLEVEL_WARNING: to = engine::LogLevel::Warning; break;
        default: to = engine::LogLevel::Error; break;
    }
    engine::Log::Write(to, "protobuf: " + message);
}

}  // namespace

void RouteProtobufLog() {
    static std::once_flag once;
    std::call_once(once, [] { google::protobuf::SetLogHandler(&ToProjectLog); });
}

}  // namespace protocol
