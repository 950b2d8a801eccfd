#include "app/scene/MapScene.h"

#include "engine/app/Log.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Prefab.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "livemap/AllSprite.h"
#include "livemap/CameraControl.h"
#include "livemap/RobotSRSysInteractiveMgr.h"
#include "livemap/WebGlMger.h"

namespace groundscreen {
namespace {

// A packaged object built, not copied, so it keeps the name the system finds
// it by; null when the resource is missing or unreadable.
engine::SceneObject* BuildPackaged(const char* path) {
    if (!engine::Resources::Exists(path)) return nullptr;
    auto description = engine::Resources::LoadJson(path);
    return description ? engine::Prefab::Build(*description) : nullptr;
}

}  // namespace

MapScene MapScene::Build() {
    MapScene scene;
    engine::SceneObject::Create("EventSystem")->AddComponent<engine::EventSystem>();

    scene.camera = engine::SceneObject::Create("Main Camera");
    scene.camera->SetTag("MainCamera");
    // Where the map's viewport leaves the screen (beside and around the detail
    // panel) shows a dark backdrop, not the bare black of an undrawn screen.
    auto* backdrop = engine::SceneObject::Create("Backdrop")->AddComponent<engine::Camera>();
    backdrop->depth = -100.0f;
    backdrop->cullingMask = 0;
    backdrop->clearFlags = engine::CameraClearFlags::SolidColor;
    backdrop->backgroundColor = engine::Color(0.06f, 0.08f, 0.12f, 1.0f);

    // A light sky behind the ground instead of the default dark blue.
    auto* view = scene.camera->AddComponent<engine::Camera>();
    view->clearFlags = engine::CameraClearFlags::SolidColor;
    view->backgroundColor = engine::Color(0.62f, 0.78f, 0.92f, 1.0f);
    scene.camera->AddComponent<CameraControl>();

    // Spoken prompts play through "Audio Source"; without a listener they are silent.
    scene.camera->AddComponent<engine::AudioListener>();
    engine::SceneObject::Create("AudioParent");
    if (!BuildPackaged("Prefabs/Scene/AudioSource")) engine::Log::Warning("map scene: no packaged \"Audio Source\"");

    // The packaged canvas carries the loading screen the panel shows first.
    scene.canvas = BuildPackaged("Prefabs/UI/Canvas");
    if (!scene.canvas) {
        scene.canvas = engine::SceneObject::Create("Canvas");
        scene.canvas->AddComponent<engine::Canvas>();
        // Laid out for 1920 x 1080 like the packaged one, scaled to the screen.
        auto* scaler = scene.canvas->AddComponent<engine::CanvasScaler>();
        scaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
        scaler->referenceResolution = {1920.0f, 1080.0f};
        scaler->matchWidthOrHeight = 0.5f;
    }

    engine::SceneObject::Create("AllSprite")->AddComponent<AllSprite>();

    // The host addresses its messages to this object from the first one on.
    scene.receiver = engine::SceneObject::Create(RobotSRSysInteractiveMgr::kObjectName);
    scene.receiver->AddComponent<RobotSRSysInteractiveMgr>();

    scene.map = engine::SceneObject::Create("WebGlMger")->AddComponent<WebGlMger>();
    return scene;
}

}  // namespace groundscreen
