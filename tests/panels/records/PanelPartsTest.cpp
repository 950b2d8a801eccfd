// The area chooser driving the map's area switch, the live-broadcast strip,
// the toast, the view switch of the record panels and the engine's reading
// of local files for the prompt loader.
#include <filesystem>
#include <fstream>

#include "engine/core/Object.h"
#include "engine/core/Prefab.h"
#include "engine/http/HttpClient.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "panels/GetStudentInformation.h"
#include "tests/panels/records/RecordsFixture.h"

namespace {

// Checks smaller parts around the record panels by driving them directly and reading back texts,
// sprites and active flags. Here three areas are put into the map before the chooser is
// instantiated from its template, because it makes one button per area. The strip's fixture works
// in a similar way, giving the legend sprites names that can be recognised later. Delays of the
// chooser and the toast run on game time through loop.StepFor, while the file request test has a
// loop of its own and waits in real time.
class AreaTest : public RecordsTest {
protected:
    AreaTest() {
        const struct {
            const char *id, *name;
            float maxDis;
        } areas[] = {{"A1", "一号场地", 100}, {"A2", "二号场地", 222}, {"A3", "三号场地", 333}};
        // Each area has its own MaxDis, so the value found in the map later tells which area was
        // applied.
        for (const auto& a : areas) {
            auto area = std::make_shared<AreaData>();
            area->areaID = a.id;
            area->areaName = a.name;
            area->MaxDis = a.maxDis;
            area->MinDis = 1;
            map->areaData.push_back(area);
        }
        // The map starts on the first area with that area's limit, as if it had been chosen
        // already.
        map->currentArea = map->areaData[0];
        map->MaxDis = 100;
        chooser = engine::Instantiate(engine::Resources::LoadTemplate("Prefabs/UI/AreaSelectPanel"))
                      ->GetComponent<AreaSelectPanel>();
        chooser->Owner()->SetActive(true);
        // Gives the chooser a step to set itself up before a test looks for its buttons.
        loop.Step(0.01f);
    }
    engine::Toggle* Switch() { return chooser->toggle.Get(); }
    std::string Label() { return TextOf(Child(Switch()->Owner(), "Label")); }
    // The buttons are named by area id, not by the label they show; null when there is none.
    engine::SceneObject* Button(const std::string& id) {
        engine::Transform* t = chooser->Content.Get()->Find(id);
        return t ? t->Owner() : nullptr;
    }
    AreaSelectPanel* chooser = nullptr;
};

TEST_F(AreaTest, AButtonPerAreaAndTheChosenAreaIsShown) {
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->Content.Get()->ChildCount(), 3);
    EXPECT_EQ(TextOf(Child(Button("A2"), "Text")), "二号场地");
    EXPECT_EQ(Label(), "一号场地");
    EXPECT_FALSE(chooser->SelectBtns.Get()->ActiveSelf());

    Switch()->SetIsOn(true);
    EXPECT_TRUE(chooser->SelectBtns.Get()->ActiveSelf());
    // Must exist before the click, as the line it looks for is written while the click is handled.
    engine::LogCapture log;
    Click(Button("A2"));
    EXPECT_EQ(map->currentArea, map->areaData[1]);
    EXPECT_EQ(map->MaxDis, 222);  // the map switched to the area's camera limits
    EXPECT_EQ(Label(), "二号场地");
    EXPECT_TRUE(log.Contains("A2!!!@!@@!@!A2"));
    // The choice takes effect at once but the list closes later: still open 0.4 s after the click,
    // closed by 0.6 s, with the switch turned off as well.
    loop.StepFor(0.4, 0.05f);
    EXPECT_TRUE(chooser->SelectBtns.Get()->ActiveSelf());
    loop.StepFor(0.2, 0.05f);
    EXPECT_FALSE(Switch()->isOn());
    EXPECT_FALSE(chooser->SelectBtns.Get()->ActiveSelf());
}

TEST_F(AreaTest, TheShownAreaOrAnUnknownIdChangesNothing) {
    Switch()->SetIsOn(true);
    // 7 belongs to none of the areas. If A1 were applied again, the value would jump to 100 and
    // give it away.
    map->MaxDis = 7;
    chooser->ButOnClick("A1");
    chooser->ButOnClick("nope");
    // Longer than the 0.6 s within which a real choice closes the list.
    loop.StepFor(1.0, 0.05f);
    EXPECT_EQ(map->currentArea, map->areaData[0]);
    EXPECT_EQ(map->MaxDis, 7);
    EXPECT_TRUE(chooser->SelectBtns.Get()->ActiveSelf());  // not even the list closes
}

// Provides the strip and a legend of five marker sprites, from which the evaluation statuses pick.
class StripTest : public RecordsTest {
protected:
    StripTest() {
        strip = engine::Instantiate(engine::Resources::LoadTemplate("Prefabs/UI/LiveToRatePanel"))
                    ->GetComponent<LiveToRatePanel>();
        // The strip's own legend, or the detail panel's when its template has none.
        auto& legend = strip->impingjia.empty() ? details->impingjia : strip->impingjia;
        EXPECT_EQ(legend.size(), 5u);
        for (std::size_t i = 0; i < legend.size(); ++i) {
            auto sprite = engine::Sprite::Create(std::make_shared<engine::Texture2D>(2, 2), engine::Rect(0, 0, 2, 2),
                                                 engine::Vector2(0.5f, 0.5f));
            // The sprites are called s0 to s4 after their place in the legend, which lets a test
            // read the chosen index from the name.
            sprite->name = std::string(1, 's').append(std::to_string(i));
            // A legend slot may be empty and is then passed over.
            if (engine::Image* image = legend[i].Get()) image->SetSprite(sprite);
        }
    }
    std::string Eval(engine::SceneObject* item) { return TextOf(Child(item, "Image/Text")); }
    // Gives the name of the sprite set on the item, or "-" when it has none.
    std::string Mark(engine::SceneObject* item) {
        auto sprite = Child(item, "Image")->GetComponent<engine::Image>()->sprite();
        return sprite ? sprite->name : "-";
    }
    LiveToRatePanel* strip = nullptr;
};

TEST_F(StripTest, CourseKeysLandOnTheirItems) {
    ASSERT_NE(strip, nullptr);
    // The status picks the legend sprite one below its number: "4" gives s3, "2" gives s1, "5"
    // gives s4. An empty status takes the last one, s4. The first key has text before and after
    // the known part and still finds its item, while XYZ matches nothing and must not disturb the
    // others.
    strip->SetPingJia(R"({"code":"0","result":[
        {"courseKey":"KM2_JQRPDDDTCHQB_01","evaluate":"优秀","evaluateStatus":"4"},
        {"courseKey":"JQRZJZW","evaluate":"合格","evaluateStatus":"2"},
        {"courseKey":"XYZ","evaluate":"??","evaluateStatus":"1"},
        {"courseKey":"JQRDCRK","evaluate":"差","evaluateStatus":"5"},
        {"courseKey":"JQRCFTC","evaluate":"未开始","evaluateStatus":""}]})");
    EXPECT_EQ(Eval(strip->pq.Get()), "优秀");
    EXPECT_EQ(Mark(strip->pq.Get()), "s3");
    EXPECT_EQ(Eval(strip->zj.Get()), "合格");
    EXPECT_EQ(Mark(strip->zj.Get()), "s1");
    EXPECT_EQ(Mark(strip->dc.Get()), "s4");
    EXPECT_EQ(Mark(strip->cf.Get()), "s4");
    EXPECT_EQ(Eval(strip->qx.Get()), "未开始");  // untouched
    EXPECT_EQ(Mark(strip->qx.Get()), "-");

    // Another code, or none, leaves the strip as it is.
    strip->SetPingJia(R"({"code":"1","result":[{"courseKey":"JQRZJZW","evaluate":"x","evaluateStatus":"1"}]})");
    strip->SetPingJia(std::nullopt);
    EXPECT_EQ(Eval(strip->zj.Get()), "合格");
}

// The car type comes from the detail panel's student information, which is therefore set before
// the strip is filled.
TEST_F(StripTest, AC2StudentHasNoHillStart) {
    ::GetStudentInformation info;
    info.result.carType = "C2";
    details->mGetStudentInformation = info;
    strip->Owner()->SetActive(true);  // shown in live-broadcast mode
    ASSERT_NE(strip->pq.Get(), nullptr);
    EXPECT_TRUE(strip->pq.Get()->ActiveSelf());
    // No evaluations are passed, yet the call still applies the car type: it hides the item and
    // widens the padding to 100 on both sides.
    strip->SetPingJia(std::nullopt);
    EXPECT_FALSE(strip->pq.Get()->ActiveSelf());
    EXPECT_EQ(strip->layoutGroup.Get()->padding.left, 100);
    EXPECT_EQ(strip->layoutGroup.Get()->padding.right, 100);
    // An evaluation for the hidden item's own course must not bring it back.
    strip->SetPingJia(R"({"code":0,"result":[{"courseKey":"JQRPDDDTCHQB","evaluate":"优秀","evaluateStatus":"4"}]})");
    EXPECT_FALSE(strip->pq.Get()->ActiveSelf());
    details->mGetStudentInformation.reset();
}

TEST_F(RecordsTest, ToastTextsAndItsTimer) {
    engine::SceneObject* toast = records->toast.Get();
    ASSERT_NE(toast, nullptr);
    records->ShowToast("未找到该设备", true);
    EXPECT_TRUE(toast->ActiveSelf());
    EXPECT_EQ(TextOf(Child(toast, "Text")), "未找到该设备");
    // With true the toast hides itself after about two seconds: still there at 1.9 s, gone at 2.1
    // s.
    loop.StepFor(1.9, 0.05f);
    EXPECT_TRUE(toast->ActiveSelf());
    loop.StepFor(0.2, 0.05f);
    EXPECT_FALSE(toast->ActiveSelf());

    // A toast that stays is not hidden by the timer of an earlier one.
    records->ShowToast("a", true);
    // The first toast's timer has about one second left when "b" replaces it. The three seconds
    // that follow run well past that, so a timer left running would hide "b".
    loop.StepFor(1.0, 0.05f);
    records->ShowToast("b", false);
    loop.StepFor(3.0, 0.05f);
    EXPECT_TRUE(toast->ActiveSelf());
    records->HideToast();
    EXPECT_FALSE(toast->ActiveSelf());

    map->isLiveBroadcast = true;
    records->ShowToast("未找到该设备", false);
    // In live-broadcast mode this message is replaced by another text, whatever the second
    // argument.
    EXPECT_EQ(TextOf(Child(toast, "Text")), "该设备已离线");
    map->isLiveBroadcast = false;
}

TEST_F(RecordsTest, ViewSwitchShowsTheBarOfTheView) {
    AddStudent("D1", "U1", "甲");
    engine::SceneObject* bigBar = details->objLianXi.Get();
    engine::SceneObject* smallBar = details->_wrongDate_Min.Get();
    ASSERT_NE(bigBar, nullptr);
    ASSERT_NE(smallBar, nullptr);
    // Set before the switch, which copies it to the plate toggle of the small map's bar.
    AllState::_isShowPlate = false;
    records->LogInOrOutSence(ESenceInfo::smallMap);
    EXPECT_FALSE(bigBar->ActiveSelf());
    EXPECT_TRUE(smallBar->ActiveSelf());
    EXPECT_FALSE(Deep(smallBar, "chePaiToggle")->GetComponent<engine::Toggle>()->isOn());

    AllState::_currentStudentDeviceID = "D1";
    AllState::_currentMap = ESenceInfo::smallMap;
    Click(records->cuowujilu.Get());
    ASSERT_NE(records->_wrongDate_MinMapBG.Get(), nullptr);
    // The prompt and mapState are put by hand into a state that the return to the big map has to
    // undo.
    records->_errorPrompt.Get()->SetActive(true);
    records->mapState = 2;
    records->LogInOrOutSence(ESenceInfo::bigMap);
    EXPECT_TRUE(bigBar->ActiveSelf());
    EXPECT_FALSE(smallBar->ActiveSelf());
    EXPECT_TRUE(Shown(records->lianxijilu));
    // The switch only hides the panel: the object still exists here, whereas the return button
    // destroys it.
    EXPECT_FALSE(records->_wrongDate_MinMapBG.Get()->ActiveSelf());
    EXPECT_FALSE(records->_errorPrompt.Get()->ActiveSelf());
    EXPECT_EQ(records->mapState, 1);

    // Following one device: no practice records on the big map.
    map->singleDeviceID = "D1";
    records->LogInOrOutSence(ESenceInfo::bigMap);
    EXPECT_FALSE(bigBar->ActiveSelf());
    EXPECT_FALSE(records->lianxijilu.Get()->ActiveSelf());
    map->singleDeviceID.clear();
}

// The prompt loader reads its cached files through the engine's web request;
// addresses from elsewhere stay http and https only.
TEST(LocalFileRequest, ReadsFilesOnlyWhenAskedTo) {
    engine::Loop loop{engine::ManualClock{}};
    const auto dir = std::filesystem::temp_directory_path() / "gs-records-local";
    std::filesystem::create_directories(dir);
    // The name holds non-ASCII characters, so the path has to survive the way through the URL
    // unchanged.
    const std::string path = (dir / "提示.mp3").string();
    // The length is given because the content has a zero byte; without it the string would end
    // after "RIFF". The temporary stream closes at the end of the statement, so the file is
    // complete before the first request.
    std::ofstream(path, std::ios::binary) << std::string("RIFF\0\x01", 6);

    struct Case {
        std::string url;
        bool local;
        bool ok;
    };
    const Case cases[] = {{"file://" + path, true, true},
                          {path, true, true},
                          {"file://" + path, false, false},
                          {"file://" + (dir / "none.mp3").string(), true, false},
                          {"file://" + dir.string(), true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url + (c.local ? " local" : ""));
        engine::HttpRequest request = engine::HttpRequest::Get(c.url);
        request.localFiles = c.local;
        std::optional<engine::HttpResult> got;
        engine::HttpClient::Shared().Send(request, [&](const engine::HttpResult& r) { got = r; });
        // The callback fills got from inside the loop; the wait ends with it or after five seconds
        // of real time.
        loop.StepUntilReal([&] { return got.has_value(); }, 0.01f, 5.0);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->ok, c.ok) << got->error;
        if (c.ok) {
            EXPECT_EQ(got->body, std::string("RIFF\0\x01", 6));
        }
        if (!c.local) {
            // The kind of failure matters here: the file exists, so only the address scheme may be
            // the reason for refusing it.
            EXPECT_EQ(got->failure, engine::HttpFailure::Scheme) << got->error;
        }
        // The blocking call must come to the same verdict as the one with the callback.
        EXPECT_EQ(engine::HttpClient::PerformBlocking(request).ok, c.ok);
    }
    // A failed ASSERT returns before this and leaves the directory behind; create_directories
    // accepts an existing one on the next run.
    std::filesystem::remove_all(dir);
}

}  // namespace
