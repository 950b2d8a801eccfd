#pragma once
// The map scene the groundscreen program runs: the objects the live map
// finds by name when it is created (main camera with the touch camera,
// "AudioParent", "Canvas", the sprite holder, the host's receiver object
// "RobotSRSysInteractive", the event system) and the map manager itself,
// which is made last so its creation finds the others.
namespace engine {
class SceneObject;
}
class WebGlMger;

namespace groundscreen {

struct MapScene {
    WebGlMger* map = nullptr;
    engine::SceneObject* canvas = nullptr;
    engine::SceneObject* camera = nullptr;
    engine::SceneObject* receiver = nullptr;

    // Builds the scene in the current loop. Component types must be registered.
    static MapScene Build();
};

}  // namespace groundscreen
