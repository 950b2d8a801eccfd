#include "protocol/ProtobufLog.h"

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
    // A guarded static: after the first call, one load (std::call_once would
    // set thread-local state on every frame decoded).
    static const bool routed = [] {
        google::protobuf::SetLogHandler(&ToProjectLog);
        return true;
    }();
    (void)routed;
}

}  // namespace protocol
