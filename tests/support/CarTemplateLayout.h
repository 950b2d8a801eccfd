#pragma once
// The car template's object layout (offset, body with four wheels, plates,
// card with its texts and buttons) on a bare car root, for suites and
// benchmarks that drive a live car without loading the packaged template.
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace testsupport {

inline engine::SceneObject* LayoutChild(engine::Transform* parent, const char* name) {
    return engine::SceneObject::Create(name, parent);
}

// Returns the card canvas ("Canvas" under the root).
inline engine::Transform* BuildCarTemplateLayout(engine::SceneObject* root) {
    engine::Transform* offset = LayoutChild(root->GetTransform(), "CarOffset")->GetTransform();
    engine::Transform* body = LayoutChild(offset, "car1")->GetTransform();
    engine::Transform* wheels = LayoutChild(body, "wheels")->GetTransform();
    for (const char* w : {"WheelLeft1", "WheelLeft2", "WheelRight1", "WheelRight2"}) LayoutChild(wheels, w);
    engine::Transform* plates =
        LayoutChild(LayoutChild(offset, "sdn_chepai")->GetTransform(), "CanvasChePai")->GetTransform();
    LayoutChild(plates, "Forward")->AddComponent<engine::Text>();
    LayoutChild(plates, "Back")->AddComponent<engine::Text>();
    engine::Transform* canvas = LayoutChild(root->GetTransform(), "Canvas")->GetTransform();
    LayoutChild(canvas, "Image")->AddComponent<engine::Image>();
    engine::SceneObject* card = LayoutChild(canvas, "ImageMoby");
    card->AddComponent<engine::Image>();
    card->AddComponent<engine::Button>();
    LayoutChild(card->GetTransform(), "Text")->AddComponent<engine::Text>();
    LayoutChild(card->GetTransform(), "TextName")->AddComponent<engine::Text>();
    engine::SceneObject* oil = LayoutChild(card->GetTransform(), "oilWaring");
    oil->AddComponent<engine::Button>();
    LayoutChild(oil->GetTransform(), "oilWaringUI");
    LayoutChild(canvas, "Button")->AddComponent<engine::Button>();
    LayoutChild(canvas, "Forward");
    LayoutChild(canvas, "Back");
    return canvas;
}

}  // namespace testsupport
