/*
 * Prepares the process for the screen and returns its shared state to starting values between
 * runs. Build calls Install, which sets the process-wide hooks and registers the component types,
 * and only then makes the scene, since the scene adds components of those types. DrawHeadless is a
 * separate step for callers that want frames; Build doesn't call it. The session state lives in
 * static members of other classes and outlasts a scene, so a new static of that kind needs its own
 * line in ResetSession.
 */
#include "app/scene/ScreenAssembly.h"

#include <memory>

#include "app/HeapTrim.h"
#include "engine/audio/AudioSource.h"
#include "engine/gl/ui/UiRenderer.h"
#include "engine/host/HostReceiver.h"
#include "engine/http/HttpAudioFetcher.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderComponents.h"
#include "engine/text/Font.h"
#include "engine/text/FontMetrics.h"
#include "engine/ui/TextGenerator.h"
#include "engine/ui/UiComponentTypes.h"
#include "engine/vehicle/VehicleComponentTypes.h"
#include "livemap/RobotGenerateMap.h"
#include "net/AllState.h"
#include "net/HttpDnsUtil.h"
#include "net/LogRedaction.h"
#include "net/LogTracker.h"
#include "net/ServerAPI.h"
#include "net/ServerDataContainer.h"
#include "net/WebCarPageInfoResult.h"
#include "panels/PanelComponentTypes.h"
#include "panels/UpdateInfomation.h"
#include "vehicle/VehicleComponentTypes.h"

namespace groundscreen {

void ScreenAssembly::RegisterComponents() {
    engine::RegisterAudioComponents();
    engine::Physics::RegisterComponentTypes();
    engine::ui::RegisterComponentTypes();
    engine::RegisterRenderComponents();
    engine::RegisterVehicleComponentTypes();
    Robot::RobotGenerateMap::RegisterComponentTypes();
    RegisterVehicleSimulationComponentTypes();
    RegisterPanelComponentTypes();
}

void ScreenAssembly::Install(engine::Loop& loop, const ScreenOptions& options) {
    // Before anything logs a reply or a URL.
    LogRedaction::Install();
    engine::Input::Attach(loop);
    RegisterComponents();
    engine::InstallHttpAudioFetcher();
    qorvi::Util::HttpDnsUtil::Install();
    qorvi::Common::LogTracker::Install();
    HeapTrim::Install(loop);
    // The font is loaded only for a drawn screen. If no default font can be had, the metrics
    // already in place stay and texts are still measured.
    if (options.drawing)
        if (auto font = engine::text::Font::Default())
            engine::TextGenerator::SetMetrics(std::make_shared<engine::text::FontMetrics>(font));
}

MapScene ScreenAssembly::Build(engine::Loop& loop, const ScreenOptions& options) {
    Install(loop, options);
    return MapScene::Build();
}

std::unique_ptr<engine::gl::FrameOutput> ScreenAssembly::DrawHeadless(engine::Loop& loop,
                                                                      engine::gl::FrameOutputOptions options,
                                                                      std::string* error) {
    auto output = engine::gl::FrameOutput::Headless(loop, std::move(options), error);
    // The UI renderer needs the output's renderer, so it is installed only when the output was
    // made; otherwise the null goes back to the caller.
    if (output) engine::gl::UiRenderer::Install(output->renderer());
    return output;
}

void ScreenAssembly::ResetSession() {
    AllState::_coachID.clear();
    AllState::_coachName.clear();
    AllState::_schoolId.clear();
    AllState::_nowScene = 0;
    AllState::StudentPage.Clear();
    AllState::_mapPoint.clear();
    AllState::_errorAudioObj.clear();
    AllState::modelsConfig.clear();
    AllState::whitelistData.reset();
    AllState::robotModes.reset();
    AllState::isCam = false;
    AllState::ConnectState = 0;
    // Most lines here empty or zero a value, but the view and the plate flag below have a start
    // value of their own: bigMap and true.
    AllState::_currentMap = ESenceInfo::bigMap;
    AllState::_currentStudentDeviceID.clear();
    AllState::_logOutStudent = {};
    AllState::_isShowPlate = true;
    AllState::liveStreamingDic.clear();
    WebCarPageInfoResult::NeedDeleteStudentList.clear();
    ServerDataContainer::Instance()._ServerConfigResData.reset();
    UpdateInfomation::isQuit = false;
    Robot::RobotGenerateMap::jxlistItem.reset();
    // A loading hook kept from the last run could refer to a scene that is gone.
    ServerCommon::ServerAPI::_loadSence = nullptr;
    engine::HostReceiver::Clear();
    engine::Input::Reset();
}

}  // namespace groundscreen
