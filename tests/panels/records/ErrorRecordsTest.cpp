// Error records and error screenshots of the selected car against the
// simulator: the query body, the row limit and texts, the tab order of the
// course toggles, one image query at a time, screenshots in reply order.
#include <ctime>

#include "tests/panels/records/RecordsFixture.h"

namespace {

using devicesim::RecordService;

// Exercises the records panel of the selected car with replies prepared on the simulator's
// RecordService. SelectStudent puts a device and its student into AllState, Open clicks the
// records button, and the tests then read rows, notices and screenshot items from the scene and
// the query bodies from the simulator. Replies have to be prepared before the click or toggle that
// sends the query. Since replies come later, tests wait with StepUntil and often step on a little
// to catch surplus rows or requests. The text function PadDateTime is tested separately, without a
// panel.
nlohmann::json Error(const std::string& time, const std::string& phase, const std::string& score,
                     const std::string& desc = "车轮轧线") {
    return {{"errorTime", time},  {"phaseStr", phase}, {"courseName", "侧方停车"}, {"score", score},
            {"errorDesc", desc}, {"courseTypeStr", "科目二"}};
}

class ErrorRecordsTest : public RecordsTest {
protected:
    // Without a sign-in the device is still added and selected, but with an empty user id and
    // name. The selection is written before the view switch so that the switch already finds it.
    void SelectStudent(bool signedIn = true) {
        AddStudent("D1", signedIn ? "U1" : "", signedIn ? "甲" : "");
        AllState::_currentStudentDeviceID = "D1";
        AllState::_currentMap = ESenceInfo::smallMap;
        records->LogInOrOutSence(ESenceInfo::smallMap);
    }
    void Open() { Click(records->cuowujilu.Get()); }
    engine::SceneObject* Panel() { return records->_wrongDate_MinMapBG.Get(); }
    // Lists the course keys in the order the simulator received the queries. A body without the
    // key gives "?", so it shows up in the comparison instead of throwing.
    std::vector<std::string> CoursesAsked() {
        std::vector<std::string> out;
        for (auto& r : RequestsTo(RecordService::kScreenshotPath))
            out.push_back(nlohmann::json::parse(r.body).value("courseKeyType", "?"));
        return out;
    }
    // Looks the tab up inside the open panel, so Open must have been called first.
    engine::Toggle* Tab(const std::string& name) { return Deep(Panel(), name)->GetComponent<engine::Toggle>(); }
};

TEST_F(ErrorRecordsTest, TenRowsOfTheSelectedStudent) {
    SelectStudent();
    // Twelve records are prepared, two with distinct values and ten fillers, so the limit of ten
    // has to cut off the last two.
    nlohmann::json list = nlohmann::json::array();
    list.push_back(Error("2024-05-06 08:00:00", "模拟考试", "10"));
    list.push_back(Error("2024-05-06 08:01:00", "自由练习", "2.5"));
    for (int i = 0; i < 10; ++i) list.push_back(Error("t" + std::to_string(i), "自由练习", "5"));
    service.SetErrors("U1", list);
    Open();
    ASSERT_NE(Panel(), nullptr);
    // Checked before any stepping: the waiting sign belongs to the time between click and reply.
    EXPECT_TRUE(Shown(records->waitmin));
    EXPECT_FALSE(camera->Enabled());
    ASSERT_TRUE(StepUntil([&] { return Rows(records->minWrongGroup).size() == 10; }));
    // Reaching ten rows once is not enough; the extra time would let an eleventh appear.
    StepGame(0.2);
    EXPECT_EQ(Rows(records->minWrongGroup).size(), 10u);
    EXPECT_FALSE(Shown(records->waitmin));
    EXPECT_TRUE(Shown(records->minScrollView));

    auto asked = RequestsTo(RecordService::kErrorPath);
    ASSERT_EQ(asked.size(), 1u);
    // Compared as parsed JSON, so the order of the keys in the body does not matter.
    EXPECT_EQ(nlohmann::json::parse(asked[0].body), (nlohmann::json{{"userId", "U1"}, {"deviceId", "D1"}}));

    engine::SceneObject* first = Rows(records->minWrongGroup)[0];
    EXPECT_EQ(TextOf(Child(first, "koufenshijian")), "2024-05-06 08:00:00");
    EXPECT_EQ(TextOf(Child(first, "lianximoshi")), "科目二");  // a mock exam shows its course type
    EXPECT_EQ(TextOf(Child(first, "koufenxiangmu")), "侧方停车");
    auto* score = Child(first, "koufen")->GetComponent<engine::Text>();
    // The service sends the deduction as positive text and the row puts a minus before it: "10"
    // becomes "-10", and "2.5" in the next row "-2.5".
    EXPECT_EQ(score->text, "-10");
    EXPECT_EQ(score->color, engine::Color(231 / 255.0f, 58 / 255.0f, 58 / 255.0f, 1.0f));
    engine::SceneObject* second = Rows(records->minWrongGroup)[1];
    EXPECT_EQ(TextOf(Child(second, "lianximoshi")), "自由练习");
    EXPECT_EQ(TextOf(Child(second, "koufen")), "-2.5");

    Click(Child(first, "koufenyuanyin"));
    EXPECT_TRUE(Shown(records->minWrongDateShow));
    EXPECT_EQ(TextOf(Deep(records->minWrongDateShow.Get(), "date")), "车轮轧线");
    // The reason closes by itself, within 3.2 s of game time.
    loop.StepFor(3.2, 0.05f);
    EXPECT_FALSE(Shown(records->minWrongDateShow));

    // Closing destroys the panel; the next opening builds it anew.
    Click(records->_returnBtn.Get() ? records->_returnBtn.Get()->Owner() : nullptr);
    // The panel is looked for only after one more step, which lets its destruction take effect.
    loop.Step(0.01f);
    EXPECT_EQ(Panel(), nullptr);
    EXPECT_TRUE(camera->Enabled());
    EXPECT_TRUE(Shown(records->cuowujilu));
}

TEST_F(ErrorRecordsTest, NoStudentShowsTheNoticeAndSendsNothing) {
    SelectStudent(false);
    Open();
    EXPECT_TRUE(Shown(records->TextNoLogin));
    EXPECT_FALSE(Shown(records->waitmin));
    EXPECT_FALSE(Shown(records->minScrollView));
    // The screenshot tab asks for nothing either: the student is not signed in.
    StepGame(0.2);
    // Read only after stepping, so that a wrongly sent query had time to arrive.
    EXPECT_TRUE(RequestsTo(RecordService::kErrorPath).empty());
}

TEST_F(ErrorRecordsTest, EmptyAndFailedReplies) {
    SelectStudent();
    Open();
    // No records were prepared for U1, so this is the reply for an empty list.
    ASSERT_TRUE(StepUntil([&] { return Shown(records->errordata); }));
    EXPECT_EQ(TextOf(records->errordata.Get()), "暂无错误记录");
    // The notice object is shared by both outcomes. Its first child is active for an empty list
    // and inactive after a failure, so the reply has to set it each time.
    EXPECT_TRUE(records->errordata.Get()->Child(0)->ActiveSelf());

    Click(records->_returnBtn.Get()->Owner());
    // The failure lies in the body's code, 500, not in broken JSON.
    service.SetRawReply(RecordService::kErrorPath, R"({"code":500,"msg":"busy"})");
    Open();
    ASSERT_TRUE(StepUntil([&] { return Shown(records->errordata); }));
    EXPECT_EQ(TextOf(records->errordata.Get()), "页面好像开小差了，请稍后重试");
    EXPECT_FALSE(records->errordata.Get()->Child(0)->ActiveSelf());
    EXPECT_FALSE(Shown(records->waitmin));
}

TEST_F(ErrorRecordsTest, CourseTabsReportTheOldTabOffFirstAndAskOneCourseEach) {
    SelectStudent();
    Open();
    std::vector<std::string> events;
    for (const auto& tab : SetMessageToText::CourseTabs()) {
        std::string name = tab.toggle;
        // The name is captured by value because it ends with the loop pass, while the listener
        // fires later; events outlives the listeners' use in this test and is captured by
        // reference.
        Tab(name)->onValueChanged.AddListener([&events, name](bool on) { events.push_back(name + (on ? "+" : "-")); });
    }
    records->Screenshot_Toggle.Get()->SetIsOn(true);
    EXPECT_FALSE(Shown(records->Details_Panel));
    EXPECT_TRUE(Shown(records->Screenshot_Panel));
    EXPECT_TRUE(Shown(records->ScreenshotMode));
    // No course tab was on before, so opening the screenshots turns on the first one and reports
    // no tab going off.
    EXPECT_EQ(events, std::vector<std::string>{"JQRDCRK_Toggle+"});

    Tab("JQRCFTC_Toggle")->SetIsOn(true);
    Tab("JQRPQ_Toggle")->SetIsOn(true);
    // The old tab reports off before the new one reports on. A listener that clears on "-" and
    // loads on "+" would otherwise wipe what the new tab had just begun.
    EXPECT_EQ(events, (std::vector<std::string>{"JQRDCRK_Toggle+", "JQRDCRK_Toggle-", "JQRCFTC_Toggle+",
                                                "JQRCFTC_Toggle-", "JQRPQ_Toggle+"}));
    // Back to the details and to the screenshots again: reverse parking is asked once more.
    records->Details_Toggle.Get()->SetIsOn(true);
    records->Screenshot_Toggle.Get()->SetIsOn(true);
    ASSERT_TRUE(StepUntil([&] { return CoursesAsked().size() == 4; }));
    StepGame(0.3);
    // The four queries are the first opening (1), the two tab changes (2 and 5) and the return to
    // the screenshots (1).
    EXPECT_EQ(CoursesAsked(), (std::vector<std::string>{"1", "2", "5", "1"}));
    for (auto& r : RequestsTo(RecordService::kScreenshotPath))
        EXPECT_EQ(nlohmann::json::parse(r.body).value("userId", ""), "U1");

    // With reverse parking on already, the screenshot tab still reloads it once.
    records->Details_Toggle.Get()->SetIsOn(true);
    records->Screenshot_Toggle.Get()->SetIsOn(true);
    // Reverse parking did not change this time, so no toggle event can have caused the reload.
    // Exactly one query is added to the four; a sixth would mean two places reload.
    ASSERT_TRUE(StepUntil([&] { return CoursesAsked().size() == 5; }));
    StepGame(0.3);
    EXPECT_EQ(CoursesAsked().size(), 5u);
}

// Builds the expected text in the machine's own time zone, so the tests do not depend on where
// they run. Integer division drops the milliseconds, and the longest format used gives 19
// characters, well within the buffer.
std::string LocalText(std::int64_t ms, const char* format) {
    std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    localtime_r(&seconds, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, format, &tm);
    return buffer;
}

// Course 1 has four records, of which the second and third cannot be loaded. Only the first and
// last may become items, in that order, and the failures between them must not stop the loading.
// The differing image widths, 4 and 8, tell which picture landed in which item.
TEST_F(ErrorRecordsTest, ScreenshotsLoadOneAfterAnotherInReplyOrder) {
    SelectStudent();
    const std::int64_t t1 = 1717650245000;  // a morning and an evening stamp
    const std::int64_t t2 = 1717700406000;
    service.AddScreenshot("U1", "1", t1, 4, 3);
    // The address comes from a server record, so a local file must not be read and no item may
    // appear for it.
    service.AddScreenshotRecord("U1", "1", {{"imageUrl", "file:///etc/hostname"}, {"imageTimestamp", t1}});
    service.AddScreenshotRecord("U1", "1", {{"imageUrl", sim.HttpUrl("/records/missing.png")}, {"imageTimestamp", t1}});
    service.AddScreenshot("U1", "1", t2, 8, 6);
    service.AddScreenshot("U1", "2", t2, 2, 2);
    Open();
    records->Screenshot_Toggle.Get()->SetIsOn(true);
    // Two fetches are the two prepared images; the missing address is not among those counted.
    ASSERT_TRUE(StepUntil([&] { return records->itemList.size() == 2 && service.ImageFetches() == 2; }));
    StepGame(0.3);
    ASSERT_EQ(records->itemList.size(), 2u);
    const std::int64_t stamps[] = {t1, t2};
    const int widths[] = {4, 8};
    for (std::size_t i = 0; i < 2; ++i) {
        engine::SceneObject* item = records->itemList[i].Get();
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->ActiveSelf());
        // The three leading spaces are part of the item's text.
        EXPECT_EQ(TextOf(Child(item, "TimeText")), "   " + LocalText(stamps[i], "%Y-%m-%d"));
        EXPECT_EQ(TextOf(Child(item, "DateText")), LocalText(stamps[i], "%H:%M:%S"));
        auto sprite = Child(item, "Button")->GetComponent<engine::Image>()->sprite();
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->rect().width, widths[i]);
        // The pivot is in pixels: 2 for the image 4 wide, 4 for the one 8 wide.
        EXPECT_FLOAT_EQ(sprite->pivot().x, widths[i] / 2.0f);  // centred
    }
    // The second item was added after the first, under the template's own parent.
    EXPECT_EQ(records->itemList[0].Get()->GetTransform()->Parent(), records->Item.Get()->GetTransform()->Parent());
    EXPECT_LT(records->itemList[0].Get()->GetTransform()->SiblingIndex(),
              records->itemList[1].Get()->GetTransform()->SiblingIndex());

    Click(Child(records->itemList[1].Get(), "Button"));
    EXPECT_TRUE(Shown(records->ImagePop));
    EXPECT_EQ(TextOf(records->ImagePop_Text.Get()), LocalText(t2, "%Y-%m-%d %H:%M:%S"));
    Click(records->ImagePop_Back.Get());
    EXPECT_FALSE(Shown(records->ImagePop));

    // Another tab: the old items go at once, the new course's image comes.
    engine::Handle<engine::SceneObject> old = records->itemList[0];
    Tab("JQRCFTC_Toggle")->SetIsOn(true);
    EXPECT_EQ(old.Get(), nullptr);
    ASSERT_TRUE(StepUntil([&] { return records->itemList.size() == 1; }));
    EXPECT_EQ(Child(records->itemList[0].Get(), "Button")->GetComponent<engine::Image>()->sprite()->rect().width, 2);
}

TEST_F(ErrorRecordsTest, OnlyTheLatestTabsReplyIsDrawn) {
    SelectStudent();
    service.AddScreenshot("U1", "1", 1717650245000, 4, 3);
    service.AddScreenshot("U1", "2", 1717650245000, 2, 2);
    // The delay keeps the first query unanswered while the second tab is switched on, so both are
    // under way together.
    service.SetDelay(RecordService::kScreenshotPath, std::chrono::milliseconds(150));
    Open();
    records->Screenshot_Toggle.Get()->SetIsOn(true);
    Tab("JQRCFTC_Toggle")->SetIsOn(true);
    ASSERT_TRUE(StepUntil([&] { return records->itemList.size() == 1; }));
    // Lets the other reply arrive as well; the count must stay at one. Width 2 then proves that
    // the item belongs to course 2, since the image of course 1 is 4 wide.
    StepGame(0.6, 0.02f);
    ASSERT_EQ(records->itemList.size(), 1u);
    EXPECT_EQ(Child(records->itemList[0].Get(), "Button")->GetComponent<engine::Image>()->sprite()->rect().width, 2);
}

// The screenshot item's date and time texts.
struct PadCase {
    const char* text;
    int mode;
    const char* shown;
};

// GoogleTest finds this by argument type and uses it to print the parameter, in place of the raw
// bytes of the struct.
void PrintTo(const PadCase& c, std::ostream* os) { *os << '"' << c.text << "\" mode " << c.mode; }

class PadDateTimeTest : public testing::TestWithParam<PadCase> {};

TEST_P(PadDateTimeTest, TwoDigitPartsAndAnUnpaddedYear) {
    EXPECT_EQ(SetMessageToText::PadDateTime(GetParam().text, GetParam().mode), GetParam().shown);
}

// Month, day and time parts keep two digits ("03", "09"), while the year loses its leading zero,
// 0999 becoming 999. Text that cannot be read as a date, the empty one included, gives an empty
// result.
INSTANTIATE_TEST_SUITE_P(Texts, PadDateTimeTest,
                         testing::Values(PadCase{"2024-03-07 09:05:01", 1, "2024-03-07"},
                                         PadCase{"2024-03-07 09:05:01", 2, "09:05:01"},
                                         PadCase{"2024-03-07 21:45:30", 3, "2024-03-07 21:45:30"},
                                         PadCase{"2024-03-07 09:05:01", 4, ""},
                                         PadCase{"2024-03-07 09:05:01", 0, ""},
                                         PadCase{"no date", 1, ""}, PadCase{"", 3, ""},
                                         PadCase{"0999-12-31 23:59:59", 1, "999-12-31"},
                                         PadCase{"0999-12-31 23:59:59", 3, "999-12-31 23:59:59"}));

}  // namespace
