/*
 * Start-up steps for the connection: Start prepares the server API and then calls InitWebsocket,
 * which sets the login time and client id and routes incoming frames to MessageFactory. InitParam
 * is separate and sets up logging.
 */
#include "net/RobotInitCommand.h"

#include <chrono>

#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "foundation/ConsDef.h"
#include "livemap/WebGlMger.h"
#include "net/AllState.h"
#include "net/AsyncWebClient.h"
#include "net/LogRedaction.h"
#include "net/MessageFactory.h"
#include "net/ServerAPI.h"

namespace {
std::int64_t PlatformFileTime() {
    using namespace std::chrono;
    // 1601-01-01 to 1970-01-01 in 100-ns steps.
    constexpr std::int64_t kEpochDelta = 116444736000000000LL;
    // Nanoseconds divided by 100 give the step size, so one second after 1970 began yields
    // kEpochDelta plus 10,000,000.
    auto since1970 = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
    return kEpochDelta + since1970;
}
}  // namespace

void RobotInitCommand::Start() {
    LogRedaction::Install();
    ServerCommon::ServerAPI::InitServerAPI();
    ServerCommon::ServerAPI::ErrorAudio();
    InitWebsocket();
}

void RobotInitCommand::InitWebsocket() {
    AllState::loginTime = fileTimeNow ? fileTimeNow() : PlatformFileTime();
    std::string coach;
    if (WebGlMger* map = WebGlMger::Instance.Get()) coach = map->coachId;
    // Needs loginTime from above. Without a map the coach part is empty and the id ends in "|".
    AllState::clientId = std::to_string(AllState::loginTime) + "|" + coach;
    AsyncWebClient::Instance()->SetHeaetData();
    MessageFactory::Instance();   // its per-frame update drains the queue
    // One receiver for the process, however often start-up runs.
    if (frameHandlerId_ != 0) AsyncWebClient::msgHandler.Remove(frameHandlerId_);
    // The id is kept so that a repeated run can remove this handler first; otherwise each frame
    // would be handled twice.
    frameHandlerId_ = AsyncWebClient::msgHandler.Add([](const std::string& frame) { MessageFactory::OnMessage(frame); });
}

void RobotInitCommand::InitParam() {
    engine::Log::SetMinLevel(engine::LogLevel::Error);
    ConsDef::sLogFileBasePath = engine::Application::persistentDataPath();
}
