// The canvases the frame hooks refresh, lay out and draw come from the loop's
// kept lists, not a scene search: a canvas enabled, disabled, moved or
// destroyed in the middle of a frame is kept or dropped at once.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "UiFixture.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/LayoutElement.h"

namespace uitest {
namespace {

// Root status worked out afresh, as a whole-scene search would.
bool IsRootBySearch(const Canvas* c) {
    SceneObject* p = c->Owner()->Parent();
    return !p || !p->GetComponentInParent<Canvas>();
}

std::vector<Canvas*> RootsBySearch() {
    std::vector<Canvas*> out;
    for (Canvas* c : FindObjectsOfType<Canvas>())
        if (c->Enabled() && IsRootBySearch(c)) out.push_back(c);
    return out;
}

struct Driver : Component {
    std::function<void()> act;
    std::vector<Canvas*> rootsAfter, rootsBySearchAfter;
    void Update() override {
        if (!act) return;
        act();
        act = nullptr;
        rootsAfter = Canvas::RootCanvases();
        rootsBySearchAfter = RootsBySearch();
    }
};

struct CanvasCase {
    const char* name;
    // a, b: root canvases; b carries a row laid out by a group.
    std::function<void(Canvas* a, Canvas* b)> act;
    bool bRefreshed;  // b follows the next screen size
    bool rowRelaid;   // b's row is laid out again
    bool bGone = false;
};

void PrintTo(const CanvasCase& c, std::ostream* os) { *os << c.name; }

class CanvasLists : public UiFixture, public testing::WithParamInterface<CanvasCase> {};

TEST_P(CanvasLists, MidFrameChangesAreKeptOrDroppedAtOnce) {
    const CanvasCase& k = GetParam();
    Canvas* a = MakeCanvas({1920, 1080}, 0.0f, "A");
    Canvas* b = MakeCanvas({1920, 1080}, 0.0f, "B");
    auto* row = MakeRect("Row", b->GetTransform(), {0, 0}, {300, 50});
    row->Owner()->AddComponent<HorizontalLayoutGroup>()->childForceExpandWidth = false;
    auto* cell = MakeRect("Cell", row);
    auto* element = cell->Owner()->AddComponent<LayoutElement>();
    element->preferredWidthValue = 70;
    Handle<SceneObject> bObject = b->Owner();
    Handle<RectTransform> cellHandle = cell;
    Handle<RectTransform> bRect = b->rectTransform();
    auto* driver = SceneObject::Create("Driver")->AddComponent<Driver>();
    Frame();
    ASSERT_FLOAT_EQ(cell->rect().width, 70);
    EXPECT_EQ(Canvas::RootCanvases(), (std::vector<Canvas*>{a, b}));

    driver->act = [&] { k.act(a, b); };
    Frame();
    EXPECT_EQ(driver->rootsAfter, driver->rootsBySearchAfter) << "inside the frame of the change";
    EXPECT_EQ(Canvas::RootCanvases(), RootsBySearch());
    if (k.bGone) {
        EXPECT_FALSE(bObject.Get());
        EXPECT_FALSE(cellHandle.Get());
    }

    const Vector2 bSize = k.bGone ? Vector2{} : bRect->sizeDelta();
    if (!k.bGone) element->preferredWidthValue = 90;
    Screen::SetResolution(1280, 1024);
    Frame();
    EXPECT_EQ(Canvas::RootCanvases(), RootsBySearch());
    ExpectNear(a->rectTransform()->sizeDelta(), {1920, 1536});
    if (k.bGone) return;
    if (k.bRefreshed)
        ExpectNear(bRect->sizeDelta(), {1920, 1536});
    else
        ExpectNear(bRect->sizeDelta(), bSize);
    EXPECT_FLOAT_EQ(cell->rect().width, k.rowRelaid ? 90 : 70);
}

INSTANTIATE_TEST_SUITE_P(
    Ui, CanvasLists,
    testing::Values(
        CanvasCase{"Untouched", [](Canvas*, Canvas*) {}, true, true},
        CanvasCase{"Disabled", [](Canvas*, Canvas* b) { b->SetEnabled(false); }, false, false},
        CanvasCase{"DisabledAndEnabledAgain",
                   [](Canvas*, Canvas* b) {
                       b->SetEnabled(false);
                       b->SetEnabled(true);
                   },
                   true, true},
        CanvasCase{"ObjectDeactivated", [](Canvas*, Canvas* b) { b->Owner()->SetActive(false); }, false, false},
        // Nested under a: no longer a root, so not placed on the screen, but
        // laid out as part of a's tree.
        CanvasCase{"MovedUnderAnother",
                   [](Canvas* a, Canvas* b) { b->GetTransform()->SetParent(a->GetTransform(), false); }, false, true},
        CanvasCase{"MovedUnderAnotherAndBack",
                   [](Canvas* a, Canvas* b) {
                       b->GetTransform()->SetParent(a->GetTransform(), false);
                       b->GetTransform()->SetParent(nullptr, false);
                   },
                   true, true},
        // The canvas above it goes: b is a root again.
        CanvasCase{"CanvasAboveDestroyed",
                   [](Canvas*, Canvas* b) {
                       SceneObject* holder = SceneObject::Create("Holder");
                       holder->AddComponent<RectTransform>();
                       auto* top = holder->AddComponent<Canvas>();
                       top->renderMode = RenderMode::WorldSpace;
                       b->GetTransform()->SetParent(holder->GetTransform(), false);
                       EXPECT_FALSE(b->isRootCanvas());
                       Object::DestroyImmediate(top);
                       EXPECT_TRUE(b->isRootCanvas());
                   },
                   true, true},
        CanvasCase{"ObjectDestroyed", [](Canvas*, Canvas* b) { Object::DestroyImmediate(b->Owner()); }, false, false,
                   true},
        CanvasCase{"DestroyedAtTheEndOfTheFrame", [](Canvas*, Canvas* b) { Object::Destroy(b->Owner()); }, false,
                   false, true},
        // The object stays, without a canvas: nothing places or lays it out.
        CanvasCase{"CanvasComponentDestroyed", [](Canvas*, Canvas* b) { Object::DestroyImmediate(b); }, false,
                   false}),
    [](const testing::TestParamInfo<CanvasCase>& i) { return std::string(i.param.name); });

TEST_F(CanvasLists, RootCanvasesFollowSceneOrderAndACanvasAddedMidFrameIsPlaced) {
    Canvas* a = MakeCanvas({1920, 1080}, 0.0f, "A");
    Canvas* b = MakeCanvas({1920, 1080}, 0.0f, "B");
    Canvas* added = nullptr;
    auto* driver = SceneObject::Create("Driver")->AddComponent<Driver>();
    Frame();
    driver->act = [&] {
        SceneObject* o = SceneObject::Create("C");
        o->AddComponent<RectTransform>();
        added = o->AddComponent<Canvas>();
        o->GetTransform()->SetSiblingIndex(0);
        b->GetTransform()->SetAsFirstSibling();
    };
    Frame();
    EXPECT_EQ(driver->rootsAfter, (std::vector<Canvas*>{b, added, a}));
    EXPECT_EQ(driver->rootsAfter, driver->rootsBySearchAfter);
    Screen::SetResolution(800, 600);
    Frame();
    ExpectNear(added->rectTransform()->sizeDelta(), {800, 600});
}

}  // namespace
}  // namespace uitest
