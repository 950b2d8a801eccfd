#pragma once
// The area chooser of a multi-area site: a toggle that opens the list of the
// site's areas (one button each) and shows the current area's name; a chosen
// area becomes WebGlMger's current area and the list closes 0.5 s later.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"

namespace engine {
class Toggle;
}

class AreaSelectPanel : public engine::Component {
public:
    // Its child "Label" shows the current area's name; on, it opens the list.
    engine::Handle<engine::Toggle> toggle;
    // The template of one area button, with a child "Text".
    engine::Handle<engine::SceneObject> but;
    // The list, shown while `toggle` is on.
    engine::Handle<engine::SceneObject> SelectBtns;
    // The parent of the area buttons.
    engine::Handle<engine::Transform> Content;

    void ToggleClick(bool on);
    // Switches the map to the area whose areaID is `id`; the shown area changes nothing.
    void ButOnClick(const std::string& id);
    // Switches the toggle off, which hides the list.
    void WaitCloseSelectBtns();

    void Fields(engine::FieldIo& io) override;

protected:
    void Awake() override;
    void Start() override;

private:
    void Bind();
    void SetLabel(const std::string& name);
};
