#include "app/scene/MapScene.h"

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

MapScene MapScene::Build() {
    MapScene scene;
    engine::SceneObject::Create("EventSystem")->AddComponent<engine::EventSystem>();

    scene.camera = engine::SceneObject::Create("Main Camera");
    scene.camera->SetTag("MainCamera");
    scene.camera->AddComponent<engine::Camera>();
    scene.camera->AddComponent<CameraControl>();

    engine::SceneObject::Create("AudioParent");

    scene.canvas = engine::SceneObject::Create("Canvas");
    scene.canvas->AddComponent<engine::Canvas>();
    scene.canvas->AddComponent<engine::CanvasScaler>();

    engine::SceneObject::Create("AllSprite")->AddComponent<AllSprite>();

    // The host addresses its messages to this object from the first one on.
    scene.receiver = engine::SceneObject::Create(RobotSRSysInteractiveMgr::kObjectName);
    scene.receiver->AddComponent<RobotSRSysInteractiveMgr>();

    scene.map = engine::SceneObject::Create("WebGlMger")->AddComponent<WebGlMger>();
    return scene;
}

}  // namespace groundscreen
