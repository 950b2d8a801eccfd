#pragma once
// One area of the training ground as the map uses it.
#include <memory>
#include <string>

#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Vector2.h"
#include "livemap/gpsPos.h"
#include "livemap/gpsPos.h"

namespace engine {
class Camera;
class ContentPackage;
class RawImage;
}  // namespace engine

struct AreaData {
    // Upper-cased file name (no extension) of the scene key.
    std::string sceneName;
    std::string areaName;
    std::string areaID;
    // "common/" + modelName in the scene.
    std::string modelName;
    float RotX = 0;
    float RotY = 0;
    float MinDis = 0;
    float MaxDis = 0;
    float MoveX = 0;
    float MoveY = 0;
    // The package holding the scene; none: a generated map.
    std::shared_ptr<engine::ContentPackage> sceneBundle;
    // The asset name of the scene inside the package.
    std::string scenePath;
    // The area's scene object once made.
    engine::Handle<engine::SceneObject> scene;
    engine::Handle<engine::Camera> cam;
    engine::Handle<engine::RawImage> ima;
    engine::Vector2 imaPos;
    engine::Vector2 imaSizeDelta;
    ::gpsPos gpsPos;
};
