#pragma once
// One panel request: its name, the template once loaded, where to place it
// and the parameters it gets.
#include <any>
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Prefab.h"
#include "engine/core/SceneObject.h"

namespace qorvi::Manager {

struct PanelParameter {
    std::string PanelName;
    engine::Prefab panelObj;                     // filled by the load
    engine::Handle<engine::SceneObject> parent;  // none: the scene's canvas
    std::vector<std::any> Parameter;
};

}  // namespace qorvi::Manager
