/*
 * Builds a panel from a JSON description, copies it with Instantiate and checks both trees. The
 * JSON gives each component as a type name plus field values, and links components by path. The
 * test reads layout, enum fields and references from the built panel, then verifies that the copy
 * refers to its own children rather than to the first panel's.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "UiFixture.h"
#include "engine/core/Prefab.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiComponentTypes.h"

namespace uitest {
namespace {

using Templates = UiFixture;

TEST_F(Templates, UiTreesBuildFromDescriptionsAndCopyWithTheirReferences) {
    // Comes before Build, because the description names its component types only as strings.
    ui::RegisterComponentTypes();
    Canvas* canvas = MakeCanvas();
    // A $ref path starts below the root, not at the object that holds it: the toggle reaches its
    // own child as chePaiToggle/Check.
    const auto description = nlohmann::json::parse(R"({
      "name": "Panel",
      "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-20, -20]}},
        {"type": "ScrollRect", "fields": {"content": {"$ref": "Content", "$type": "RectTransform"}, "horizontal": false, "movementType": 2}}
      ],
      "children": [
        {"name": "Content", "components": [
          {"type": "RectTransform", "fields": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                                               "sizeDelta": [0, 900], "anchoredPosition": [0, 30]}}]},
        {"name": "chePaiToggle", "components": [
          {"type": "RectTransform", "fields": {"sizeDelta": [40, 40]}},
          {"type": "Toggle", "fields": {"isOn": false, "graphic": {"$ref": "chePaiToggle/Check", "$type": "Image"}}}],
         "children": [{"name": "Check", "components": [{"type": "Image"}]}]},
        {"name": "Label", "components": [
          {"type": "Text", "fields": {"text": "暂无练习记录", "fontSize": 24, "alignment": 4}}]}
      ]})");
    SceneObject* panel = Prefab::Build(description, canvas->GetTransform());
    ASSERT_NE(panel, nullptr);
    auto* rt = dynamic_cast<RectTransform*>(panel->GetTransform());
    ASSERT_NE(rt, nullptr);
    // Anchors 0 to 1 stretch over the 1920 x 1080 canvas and sizeDelta is added to that: 1920 - 20
    // = 1900, 1080 - 20 = 1060.
    ExpectNear(rt->size(), {1900, 1060});
    auto* view = panel->GetComponent<ScrollRect>();
    ASSERT_NE(view, nullptr);
    // The root's ScrollRect names Content ahead of the children list, so the reference can only be
    // filled in once the children exist.
    ASSERT_EQ(view->content.Get(), panel->GetTransform()->Find("Content"));
    // Enums are written as numbers in the description: 2 here, and 4 for the label's alignment
    // below.
    EXPECT_EQ(view->movementType, ScrollRect::MovementType::Clamped);
    EXPECT_FLOAT_EQ(view->content->anchoredPosition().y, 30);
    auto* toggle = panel->GetTransform()->Find("chePaiToggle")->Owner()->GetComponent<Toggle>();
    EXPECT_FALSE(toggle->isOn());
    auto* label = panel->GetTransform()->Find("Label")->Owner()->GetComponent<Text>();
    EXPECT_EQ(label->alignment, TextAnchor::MiddleCenter);
    EXPECT_NE(dynamic_cast<RectTransform*>(label->GetTransform()), nullptr);  // a graphic brings its rect

    SceneObject* copy = Instantiate(panel, canvas->GetTransform());
    auto* copyView = copy->GetComponent<ScrollRect>();
    // Compared with the copy's own child: a field copied as it stands would still lead to the
    // first panel's Content.
    ASSERT_EQ(copyView->content.Get(), copy->GetTransform()->Find("Content"));
    auto* copyToggle = copy->GetTransform()->Find("chePaiToggle")->Owner()->GetComponent<Toggle>();
    ASSERT_NE(copyToggle->graphic.Get(), nullptr);
    EXPECT_EQ(copyToggle->graphic.Get()->Owner(), copy->GetTransform()->Find("chePaiToggle/Check")->Owner());
    ExpectNear(dynamic_cast<RectTransform*>(copy->GetTransform())->size(), {1900, 1060});
    EXPECT_EQ(copy->GetTransform()->Find("Label")->Owner()->GetComponent<Text>()->text, "暂无练习记录");
}

}  // namespace
}  // namespace uitest
