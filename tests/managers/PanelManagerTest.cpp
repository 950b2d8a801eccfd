/*
 * Tests how panels are requested, loaded, placed and closed. A show call puts a request in a queue
 * and returns an event, to which the caller attaches a hook for that request. Stepped frames then
 * load the templates and place the panels in request order, below the given parent or the scene's
 * canvas. Panels come from resources registered in memory, one of them made slow on purpose, and
 * the tests step until the queue is empty and no load is running. The panel manager is a
 * singleton, so tear-down waits for this idle state and closes the panels by name before the next
 * test starts.
 */
#include <atomic>
#include <chrono>
#include <thread>

#include "engine/app/Log.h"
#include "engine/app/Screen.h"
#include "engine/app/SystemInfo.h"
#include "engine/core/ComponentTypes.h"
#include "engine/core/Resources.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiComponentTypes.h"
#include "managers/BasePanel.h"
#include "managers/PanelManager.h"
#include "tests/managers/ManagerFixture.h"

using qorvi::Manager::PanelManager;

namespace {

// Counts the calls and passes them on, so the base class still stores the parameters. This lets a
// test tell "called with nothing" from "not called".
class CountingPanel : public qorvi::Panel::BasePanel {
public:
    int parameterCalls = 0;
    void SetActiveParameter(const std::vector<std::any>& param) override {
        ++parameterCalls;
        BasePanel::SetActiveParameter(param);
    }
};

std::string PanelJson(const std::string& name) {
    // The component type name must match the one registered in SetUp(), or the template could not
    // create the component.
    return R"({"name":")" + name + R"(","components":[{"type":"RectTransform"},{"type":"CountingPanel"}]})";
}

}  // namespace

class PanelManagerTest : public ManagerTest {
protected:
    void SetUp() override {
        engine::Screen::Reset();
        engine::ui::RegisterComponentTypes();
        // Registered before any panel loads, because the templates refer to the component by this
        // name.
        engine::ComponentTypes::Register<CountingPanel>("CountingPanel");
        for (const char* name : {"Fast", "Other", "DialogPanel", "AppUpdatePanel", "Waiting"})
            engine::Resources::AddText(std::string("Prefabs/Panels/") + name, PanelJson(name));
        // "Slow" is served by a source that takes its time (it runs off the main thread).
        source = engine::Resources::AddSource([this](std::string_view path) -> std::optional<std::string> {
            // The source answers for one path only and leaves the rest to the resources registered
            // above. "Missing" is in neither place, which is what makes its load fail.
            if (path != "Prefabs/Panels/Slow") return std::nullopt;
            ++slowReads;
            // 150 ms of real time gives the requests queued behind it ample time to overtake it if
            // the order were not kept.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            return PanelJson("Slow");
        });
        panels.SetIsLoadBundle(false);
        engine::SystemInfo::SetDeviceModel("");
    }
    void TearDown() override {
        // Panels are closed only once nothing is pending; a load that finished later could place a
        // panel after the clean-up.
        StepUntil([&] { return PanelManager::QueuedCount() == 0 && !panels.IsLoadingPanel(); });
        for (const char* name : {"Slow", "Fast", "Other", "DialogPanel", "AppUpdatePanel", "Waiting"})
            panels.ClosePanel(name);
        engine::Resources::Clear();
        engine::SystemInfo::SetDeviceModel("");
    }
    engine::Canvas* MakeCanvas(engine::RenderMode mode = engine::RenderMode::ScreenSpaceOverlay) {
        auto* o = engine::SceneObject::Create("Canvas");
        o->AddComponent<engine::RectTransform>();
        auto* canvas = o->AddComponent<engine::Canvas>();
        canvas->renderMode = mode;
        // Refreshed after the render mode is set, so that the canvas works with the mode asked
        // for.
        canvas->Refresh();
        return canvas;
    }
    // Both parts are needed: an empty queue alone does not say that the last load has finished.
    bool Idle() const { return PanelManager::QueuedCount() == 0 && !panels.IsLoadingPanel(); }

    PanelManager& panels = PanelManager::Instance();
    std::atomic<int> slowReads{0};
    int source = 0;
};

TEST_F(PanelManagerTest, QueueKeepsRequestOrderThroughASlowAndAFailingLoad) {
    engine::Canvas* canvas = MakeCanvas();
    std::vector<std::string> placed;
    engine::LogCapture log;
    // The hook belongs to the request just queued. The three requests are a slow load, one that
    // fails and one that is ready in memory.
    panels.ShowPanelAsync("Slow").OnPanelLoaded([&](engine::SceneObject* p) { placed.push_back(p->Name()); });
    panels.ShowPanelAsync("Missing").OnPanelLoaded([&](engine::SceneObject*) { placed.push_back("Missing"); });
    panels.ShowPanelAsync("Fast").OnPanelLoaded([&](engine::SceneObject* p) { placed.push_back(p->Name()); });
    EXPECT_TRUE(placed.empty());  // nothing is placed in the frame of the request
    ASSERT_TRUE(StepUntil([&] { return Idle(); }));

    // "Fast" waits for "Slow" although its text is there at once, and the failed request takes its
    // hook with it without blocking the one behind.
    EXPECT_EQ(placed, (std::vector<std::string>{"Slow", "Fast"}));
    EXPECT_TRUE(log.Contains("Prefabs/Panels/Missing"));
    engine::SceneObject* slow = panels.GetPanel("Slow");
    engine::SceneObject* fast = panels.GetPanel("Fast");
    ASSERT_TRUE(slow && fast);
    EXPECT_EQ(slow->Parent(), canvas->Owner());
    // Later requests are placed after earlier ones among the canvas's children.
    EXPECT_LT(slow->GetTransform()->SiblingIndex(), fast->GetTransform()->SiblingIndex());
    EXPECT_EQ(panels.GetPanel("Missing"), nullptr);

    // The dropped hook is gone: the next "Fast" gets only its own hook.
    int later = 0;
    panels.ShowPanelAsync("Fast").OnPanelLoaded([&](engine::SceneObject*) { ++later; });
    ASSERT_TRUE(StepUntil([&] { return Idle(); }));
    EXPECT_EQ(later, 1);
    EXPECT_EQ(placed.size(), 2u);
}

TEST_F(PanelManagerTest, NoCanvasDropsTheRequestAndItsHookAndAHookWithoutRequestIsRefused) {
    engine::LogCapture log;
    bool dropped = false;
    // No parent is given and the scene has no canvas, so this request is dropped together with its
    // hook. "Other" names its parent and can be placed without a canvas.
    panels.ShowPanelAsync("Fast").OnPanelLoaded([&](engine::SceneObject*) { dropped = true; });
    auto* parent = engine::SceneObject::Create("Holder");
    engine::SceneObject* got = nullptr;
    panels.ShowPanelAsync("Other", parent).OnPanelLoaded([&](engine::SceneObject* p) { got = p; });
    ASSERT_TRUE(StepUntil([&] { return Idle(); }));
    EXPECT_TRUE(log.Contains("请确认场景中存在Canvas"));
    EXPECT_FALSE(dropped);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->Parent(), parent);

    // With the queue empty a hook has no request to belong to: logged, never added.
    log.Clear();
    // The size is taken with one request queued and no hook of its own, as the base line for the
    // check below.
    std::size_t hooksBefore = panels.ShowPanelAsync("Other", parent)._queueAction.size();
    ASSERT_TRUE(StepUntil([&] { return Idle(); }));
    bool stray = false;
    qorvi::Manager::OnPanelEvent& event = panels.ShowNewPanelAsync("Other", parent);
    ASSERT_TRUE(StepUntil([&] { return Idle(); }));
    // The reference outlived its request, which has been served. Accepting the hook now would
    // attach it to whatever panel is asked for next, so another panel is shown below to prove that
    // it never runs.
    event.OnPanelLoaded([&](engine::SceneObject*) { stray = true; });
    EXPECT_EQ(event._queueAction.size(), hooksBefore);
    EXPECT_TRUE(log.Contains("OnPanelLoaded with no panel queued"));
    panels.ShowPanelAsync("Other", parent);
    ASSERT_TRUE(StepUntil([&] { return Idle(); }));
    EXPECT_FALSE(stray);
}

TEST_F(PanelManagerTest, ShowReplacesShowNewKeepsAndParametersReachTheBasePanel) {
    MakeCanvas();
    // Parameters travel with the request as std::any values and arrive in the panel once, in
    // order. The caller must cast each one back to the exact type it put in.
    panels.ShowPanelAsync("Fast", nullptr, {std::any(7), std::any(std::string("x"))});
    ASSERT_TRUE(StepUntil([&] { return Idle(); }));
    engine::Handle<engine::SceneObject> first = panels.GetPanel("Fast");
    ASSERT_TRUE(first);
    auto* panel = first->GetComponent<CountingPanel>();
    EXPECT_EQ(panel->parameterCalls, 1);
    ASSERT_EQ(panel->parameter.size(), 2u);
    EXPECT_EQ(std::any_cast<int>(panel->parameter[0]), 7);

    // A panel of the same name is destroyed inside the call, before its successor has loaded, so
    // for some frames neither exists.
    panels.ShowPanelAsync("Fast");  // the old one goes at once
    EXPECT_FALSE(first);
    ASSERT_TRUE(StepUntil([&] { return Idle(); }));
    engine::Handle<engine::SceneObject> second = panels.GetPanel("Fast");
    EXPECT_EQ(second->GetComponent<CountingPanel>()->parameterCalls, 0);  // empty parameters: not called

    // ShowNewPanelAsync() leaves the older panel alive, but the name now leads to the newer one.
    // The manager can therefore no longer close the older one by name.
    panels.ShowNewPanelAsync("Fast");
    ASSERT_TRUE(StepUntil([&] { return Idle(); }));
    EXPECT_TRUE(second);
    EXPECT_NE(panels.GetPanel("Fast"), second.Get());

    panels.ClosePanel("Fast");
    EXPECT_EQ(panels.GetPanel("Fast"), nullptr);
    EXPECT_TRUE(second);  // only the one in the table is closed
    // Closing a name that was never shown does nothing.
    EXPECT_NO_THROW(panels.ClosePanel("NeverShown"));
}

TEST_F(PanelManagerTest, UnlistedPanelsWaitForTheLoadRoutineWhenLoadingFromTheBundle) {
    MakeCanvas();
    panels.SetIsLoadBundle(true);
    // In bundle mode this panel does not start the load routine by itself: after five frames it is
    // still the one entry in the queue.
    panels.ShowPanelAsync("Waiting");
    Frames(5);
    EXPECT_EQ(panels.GetPanel("Waiting"), nullptr);
    EXPECT_EQ(PanelManager::QueuedCount(), 1u);
    std::vector<std::string> placed;
    // AppUpdatePanel does start the routine, which then works through the whole queue, so
    // "Waiting" is placed as well. Its request has no hook, so only one name is recorded.
    panels.ShowPanelAsync("AppUpdatePanel").OnPanelLoaded([&](engine::SceneObject* p) { placed.push_back(p->Name()); });
    ASSERT_TRUE(StepUntil([&] { return Idle(); }));
    EXPECT_NE(panels.GetPanel("Waiting"), nullptr);
    EXPECT_EQ(placed, (std::vector<std::string>{"AppUpdatePanel"}));
    panels.SetIsLoadBundle(false);
}

TEST_F(PanelManagerTest, SlideInFromTheCanvasWidthAndSlideOutCloses) {
    engine::Canvas* canvas = MakeCanvas();
    float width = dynamic_cast<engine::RectTransform*>(canvas->GetTransform())->rect().width;
    ASSERT_GT(width, 0.0f);
    float atPlacement = -1;
    panels.ShowPanleWithAnim("Fast");
    ASSERT_TRUE(StepUntil([&] {
        auto* p = panels.GetPanel("Fast");
        // Sampled inside the wait, on the first check that finds the panel, because later frames
        // would already have moved it. The value -1 marks "not sampled yet".
        if (p && atPlacement < 0) atPlacement = dynamic_cast<engine::RectTransform*>(p->GetTransform())->anchoredPosition().x;
        return p != nullptr;
    }));
    EXPECT_FLOAT_EQ(atPlacement, width);
    EXPECT_FLOAT_EQ(panels.CurrCanvasWidth(), width);
    auto* rect = dynamic_cast<engine::RectTransform*>(panels.GetPanel("Fast")->GetTransform());
    // 4 frames of 0.05 s are 0.2 s, when the panel must still be on its way from x = width to 0.
    // Six more make 0.5 s, by which time it has arrived.
    Frames(4, 0.05f);
    float mid = rect->anchoredPosition().x;
    EXPECT_GT(mid, 0.0f);
    EXPECT_LT(mid, width);
    Frames(6, 0.05f);
    EXPECT_FLOAT_EQ(rect->anchoredPosition().x, 0.0f);

    // Closing slides first and removes the panel at the end: after 0.15 s it is still in the
    // table, after 0.45 s it is gone.
    panels.ClosePanelWidthAnim("Fast");
    Frames(3, 0.05f);
    EXPECT_NE(panels.GetPanel("Fast"), nullptr);
    Frames(6, 0.05f);
    EXPECT_EQ(panels.GetPanel("Fast"), nullptr);
    // Drain the hook added above (it is for a panel placed already).
    EXPECT_TRUE(Idle());
}

// `top` is the expected y of offsetMax: 0 reaches the parent's upper edge, a negative value stays
// below it.
struct OffsetCase {
    std::string model;
    std::string panel;
    float top;
};
class PanelOffsets : public PanelManagerTest, public testing::WithParamInterface<OffsetCase> {};
TEST_P(PanelOffsets, IPhoneXKeepsClearOfTheNotchExceptThreePanels) {
    engine::SystemInfo::SetDeviceModel(GetParam().model);
    auto* go = engine::SceneObject::Create(GetParam().panel);
    auto* rect = go->AddComponent<engine::RectTransform>();
    // Scale and position start off wrong on purpose, so the checks show that SetPosition() resets
    // them and does not rely on a new object's defaults.
    rect->SetLocalScale({2, 2, 2});
    rect->SetLocalPosition({5, 5, 5});
    panels.SetPosition(go);
    EXPECT_EQ(rect->offsetMin(), (engine::Vector2{0, 0}));
    // On the two iPhone X models a panel such as RecordPanel ends 44 units below the top, giving
    // (0, -44), while the three exempt panels fill the full height.
    EXPECT_EQ(rect->offsetMax(), (engine::Vector2{0, GetParam().top}));
    EXPECT_EQ(rect->LocalScale(), (engine::Vector3{1, 1, 1}));
}
// "iPhone10,3" and "iPhone10,6" are the iPhone X; "iPhone10,1" shares the prefix but has no notch,
// so matching on "iPhone10" alone would fail here.
INSTANTIATE_TEST_SUITE_P(Models, PanelOffsets,
                         testing::Values(OffsetCase{"iPhone10,3", "DialogPanel", 0},
                                         OffsetCase{"iPhone10,6", "ToastPanel", 0},
                                         OffsetCase{"iPhone10,3", "GameSharePanel", 0},
                                         OffsetCase{"iPhone10,6", "RecordPanel", -44},
                                         OffsetCase{"iPhone10,1", "RecordPanel", 0},
                                         OffsetCase{"Pixel 7", "DialogPanel", 0}));
