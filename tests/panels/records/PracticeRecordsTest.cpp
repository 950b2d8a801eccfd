// Practice records of the big map against the simulator: the query body, the
// row limit, scores and their colours, the reason button and pop-up, the
// empty and failure states, late replies.
#include "engine/ui/EventData.h"
#include "engine/ui/ExecuteEvents.h"
#include "foundation/ColorUtil.h"
#include "tests/panels/records/RecordsFixture.h"

namespace {

using devicesim::RecordService;

class PracticeTest : public RecordsTest {
protected:
    void Open() { Click(records->lianxijilu.Get()); }
    bool WaitRows(std::size_t n) {
        return StepUntil([&] { return Rows(records->WrongGroup).size() == n && !Shown(records->wait); });
    }
    engine::SceneObject* Row(std::size_t i) { return Rows(records->WrongGroup).at(i); }
};

TEST_F(PracticeTest, QueriesTheSignedInStudentsInRosterOrder) {
    AddStudent("D1", "1002", "乙");
    AddStudent("D2", "", "");
    AddStudent("D3", "1001", "甲");
    AddStudent("D4", "1002", "乙");  // the same student on two devices is asked for twice
    service.SetPractice("1001", nlohmann::json::array({Practice("甲", "90")}));
    Open();
    EXPECT_FALSE(camera->Enabled());
    ASSERT_TRUE(WaitRows(1));
    auto asked = RequestsTo(RecordService::kPracticePath);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(asked[0].body), nlohmann::json({"1002", "1001", "1002"}));
    EXPECT_EQ(asked[0].Header("Content-Type").value_or(""), "application/json");
    EXPECT_EQ(Row(0)->Name(), "甲");
    EXPECT_EQ(TextOf(Child(Row(0), "shijan")), "2024-05-06 07:08:09");
    EXPECT_EQ(TextOf(Child(Row(0), "chepai")), "粤A甲");
    EXPECT_EQ(TextOf(Child(Row(0), "lianximoshi")), "自由练习");
    EXPECT_EQ(TextOf(Child(Row(0), "lianxixiangmu")), "倒车入库");

    Click(records->back.Get());
    EXPECT_FALSE(Shown(records->_wrongDateBG));
    EXPECT_TRUE(camera->Enabled());
}

struct LimitCase {
    int records;
    std::size_t rows;
};
class PracticeLimit : public PracticeTest, public testing::WithParamInterface<LimitCase> {};

TEST_P(PracticeLimit, ShowsAtMostFifteenRows) {
    AddStudent("D1", "U1", "甲");
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < GetParam().records; ++i) list.push_back(Practice(std::string(1, 's').append(std::to_string(i)), "70"));
    service.SetPractice("U1", list);
    Open();
    ASSERT_TRUE(WaitRows(GetParam().rows));
    // Opening again replaces the rows instead of adding to them.
    Click(records->back.Get());
    Open();
    ASSERT_TRUE(StepUntil([&] { return RequestsTo(RecordService::kPracticePath).size() == 2; }));
    StepGame(0.3);
    EXPECT_EQ(Rows(records->WrongGroup).size(), GetParam().rows);
    if (GetParam().rows) {
        EXPECT_EQ(Row(GetParam().rows - 1)->Name(), "s" + std::to_string(GetParam().rows - 1));
    }
}
INSTANTIATE_TEST_SUITE_P(Counts, PracticeLimit,
                         testing::Values(LimitCase{20, 15}, LimitCase{15, 15}, LimitCase{3, 3}));

TEST_F(PracticeTest, ScoreColoursAndTheReasonButton) {
    struct Score {
        std::string text, shown, colour;
        bool reasonShown;
    };
    const std::vector<Score> scores = {{"80", "80", "#13C2C2", true},     {"79.5", "79.5", "#13C2C2", true},
                                       {"79", "79", "#FFBD00", true},     {"60", "60", "#FFBD00", true},
                                       {"59", "59", "#FF4D4F", true},     {"100", "100", "#13C2C2", false},
                                       {"100.0", "100", "#13C2C2", false}, {"缺考", "缺考", "", true}};
    AddStudent("D1", "U1", "甲");
    nlohmann::json list = nlohmann::json::array();
    for (const auto& s : scores) list.push_back(Practice("n" + s.text, s.text));
    service.SetPractice("U1", list);
    Open();
    ASSERT_TRUE(WaitRows(scores.size()));
    for (std::size_t i = 0; i < scores.size(); ++i) {
        SCOPED_TRACE(scores[i].text);
        auto* score = Child(Row(i), "xiangmudefen")->GetComponent<engine::Text>();
        EXPECT_EQ(score->text, scores[i].shown);
        if (!scores[i].colour.empty()) {
            EXPECT_EQ(score->color, qorvi::Util::ColorUtil::HexToColor(scores[i].colour));
        } else {
            // The template's own colour stays.
            EXPECT_EQ(score->color, Child(records->Prefab_wrongDate.Get(), "xiangmudefen")->GetComponent<engine::Text>()->color);
        }
        EXPECT_EQ(Child(Row(i), "koufenyuanyin")->ActiveSelf(), scores[i].reasonShown);
    }
}

TEST_F(PracticeTest, ReasonTextFitsItsButtonWithAnEllipsis) {
    AddStudent("D1", "U1", "甲");
    service.SetPractice("U1", nlohmann::json::array({Practice("a", "50", {"一二三四五六七八九十", "第二条"}),
                                                     Practice("b", "50", {"短句"}), Practice("c", "50", {})}));
    Open();
    ASSERT_TRUE(WaitRows(3));
    // The button's text holds six full-width characters: five and the ellipsis.
    EXPECT_EQ(TextOf(Child(Row(0), "koufenyuanyin")), "一二三四五…");
    EXPECT_EQ(TextOf(Child(Row(1), "koufenyuanyin")), "短句");
    EXPECT_EQ(TextOf(Child(Row(2), "koufenyuanyin")), "查看原因");

    Click(Child(Row(0), "koufenyuanyin"));
    EXPECT_TRUE(Shown(records->WrongDateShow));
    EXPECT_EQ(TextOf(Deep(records->WrongDateShow.Get(), "date")), "1. 一二三四五六七八九十\r\n2. 第二条\r\n");
    Click(Child(Row(2), "koufenyuanyin"));
    EXPECT_EQ(TextOf(Deep(records->WrongDateShow.Get(), "date")), "");
}

TEST_F(PracticeTest, ReasonPopupClosesThreeSecondsAfterItOpenedUnlessHeld) {
    AddStudent("D1", "U1", "甲");
    service.SetPractice("U1", nlohmann::json::array({Practice("a", "50")}));
    Open();
    ASSERT_TRUE(WaitRows(1));
    engine::SceneObject* popup = records->WrongDateShow.Get();
    engine::PointerEventData pointer;

    Click(Child(Row(0), "koufenyuanyin"));
    loop.StepFor(2.9, 0.05f);
    EXPECT_TRUE(popup->ActiveSelf());
    loop.StepFor(0.2, 0.05f);
    EXPECT_FALSE(popup->ActiveSelf());
    EXPECT_EQ(records->wrongDataTimes, 0.0f);

    // Held on the pop-up it stays; leaving it starts the 3 s again.
    Click(Child(Row(0), "koufenyuanyin"));
    loop.StepFor(1.0, 0.05f);
    engine::ExecuteEvents::Execute(popup, pointer, engine::ExecuteEvents::pointerDownHandler);
    loop.StepFor(6.0, 0.05f);
    EXPECT_TRUE(popup->ActiveSelf());
    engine::ExecuteEvents::Execute(popup, pointer, engine::ExecuteEvents::pointerExitHandler);
    loop.StepFor(2.9, 0.05f);
    EXPECT_TRUE(popup->ActiveSelf());
    loop.StepFor(0.2, 0.05f);
    EXPECT_FALSE(popup->ActiveSelf());

    // A press on the list area closes it at once.
    Click(Child(Row(0), "koufenyuanyin"));
    engine::ExecuteEvents::Execute(records->BackGround.Get(), pointer, engine::ExecuteEvents::pointerDownHandler);
    EXPECT_FALSE(popup->ActiveSelf());
}

TEST_F(PracticeTest, EmptyStatesSendNothing) {
    // No roster, then a roster without any signed-in student.
    Open();
    EXPECT_EQ(TextOf(records->Texterror.Get()), "暂无练习记录");
    AddStudent("D1", "", "未登录");
    Open();
    EXPECT_TRUE(Shown(records->Texterror));
    EXPECT_TRUE(records->Texterror.Get()->Child(0)->ActiveSelf());
    EXPECT_FALSE(Shown(records->wait));
    StepGame(0.2);
    EXPECT_TRUE(RequestsTo(RecordService::kPracticePath).empty());
}

TEST_F(PracticeTest, OtherAreasAreNotQueriedOnAMultiAreaSite) {
    for (const char* id : {"A1", "A2"}) {
        auto area = std::make_shared<AreaData>();
        area->areaID = id;
        map->areaData.push_back(area);
    }
    map->currentArea = map->areaData[1];
    AddStudent("D1", "U1", "甲", "A1");
    AddStudent("D2", "U2", "乙", "A2");
    engine::LogCapture log;
    Open();
    ASSERT_TRUE(StepUntil([&] { return RequestsTo(RecordService::kPracticePath).size() == 1; }));
    EXPECT_EQ(nlohmann::json::parse(RequestsTo(RecordService::kPracticePath)[0].body), nlohmann::json({"U2"}));
    EXPECT_TRUE(log.Contains("练习记录不查询= Deviceid:D1 areaId:A1"));
}

struct ReplyCase {
    const char* name;
    std::string body;
    std::string shown;
    bool icon;
};
class PracticeReply : public PracticeTest, public testing::WithParamInterface<ReplyCase> {};

TEST_P(PracticeReply, FailureAndUnreadableReplies) {
    AddStudent("D1", "U1", "甲");
    service.SetRawReply(RecordService::kPracticePath, GetParam().body);
    Open();
    ASSERT_TRUE(StepUntil([&] { return !Shown(records->wait); }));
    EXPECT_EQ(TextOf(records->Texterror.Get()), GetParam().shown);
    EXPECT_EQ(records->Texterror.Get()->Child(0)->ActiveSelf(), GetParam().icon);
    EXPECT_TRUE(Rows(records->WrongGroup).empty());
}
INSTANTIATE_TEST_SUITE_P(
    Bodies, PracticeReply,
    testing::Values(ReplyCase{"msgNotOk", R"({"code":1,"msg":"ERR","result":null})", "页面好像开小差了，请稍后重试", false},
                    ReplyCase{"notJson", "<html>", "页面好像开小差了，请稍后重试", false},
                    ReplyCase{"resultNotAList", R"({"code":0,"msg":"OK","result":{"x":1}})", "暂无练习记录", true},
                    ReplyCase{"emptyList", R"({"code":0,"msg":"OK","result":[]})", "暂无练习记录", true}),
    [](const auto& info) { return info.param.name; });

TEST_F(PracticeTest, ARepliesAfterTheViewChangedOrThePanelClosedIsDropped) {
    AddStudent("D1", "U1", "甲");
    service.SetPractice("U1", nlohmann::json::array({Practice("a", "50")}));
    service.SetDelay(RecordService::kPracticePath, std::chrono::milliseconds(200));
    Open();
    AllState::_currentMap = ESenceInfo::smallMap;
    ASSERT_TRUE(StepUntil([&] { return RequestsTo(RecordService::kPracticePath).size() == 1; }));
    StepGame(0.5, 0.02f);
    EXPECT_TRUE(Rows(records->WrongGroup).empty());

    AllState::_currentMap = ESenceInfo::bigMap;
    Open();
    Click(records->back.Get());
    ASSERT_TRUE(StepUntil([&] { return RequestsTo(RecordService::kPracticePath).size() == 2; }));
    StepGame(0.5, 0.02f);
    EXPECT_TRUE(Rows(records->WrongGroup).empty());
    EXPECT_FALSE(Shown(records->_wrongDateBG));
}

TEST_F(PracticeTest, PlateToggleFiltersTheCards) {
    auto* toggle = Deep(details->objLianXi.Get(), "chePaiToggle")->GetComponent<engine::Toggle>();
    EXPECT_FALSE(toggle->isOn());  // every plate is shown at start
    toggle->SetIsOn(true);
    EXPECT_FALSE(AllState::_isShowPlate);
    toggle->SetIsOn(false);
    EXPECT_TRUE(AllState::_isShowPlate);
}

TEST_F(PracticeTest, ADestroyedPanelTakesItsReplyHandlersAlong) {
    EXPECT_EQ(DateProcess::StudentWrongDate.Count(), 1u);
    EXPECT_EQ(DateProcess::MinWrongDate.Count(), 1u);
    engine::Object::DestroyImmediate(records);
    EXPECT_EQ(DateProcess::StudentWrongDate.Count(), 0u);
    EXPECT_EQ(DateProcess::MinWrongDate.Count(), 0u);
    DateProcess::StudentWrongDate(std::vector<TrainingParameters>(1));  // reaches nobody
}

}  // namespace
