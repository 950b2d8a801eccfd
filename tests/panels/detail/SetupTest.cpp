// The panel's set-up from the packaged templates, its loading screen and
// its buttons.
#include <vector>

#include "engine/core/Prefab.h"
#include "engine/render/Texture2D.h"
#include "engine/tween/Tweens.h"
#include "panels/ClickBtnNew.h"
#include "tests/panels/detail/PanelFixture.h"

namespace {

class SetupTest : public PanelTest {
protected:
    // A null handle counts as not shown. A check that something is hidden therefore also passes
    // when the object was never found; the first test below is the one that rules this out.
    static bool Shown(const engine::Handle<engine::SceneObject>& h) { return h.Get() && h->ActiveSelf(); }
    // The click handlers are invoked directly, without looking at whether the button is
    // interactable. A failed assertion leaves this helper but not the calling test, which goes on
    // with its next line.
    static void Click(engine::SceneObject* o) {
        ASSERT_NE(o, nullptr);
        auto* button = o->GetComponent<engine::Button>();
        ASSERT_NE(button, nullptr) << o->Name();
        button->onClick.Invoke();
    }
};

// Every handle the set-up fills, by what it must point at.
TEST_F(SetupTest, FindsEveryChildOfThePackagedTemplates) {
    struct Field {
        const char* what;
        bool found;
    };
    UpdateInfomation& p = *panel;
    // Each entry is evaluated while the table is built, and the loop afterwards reports all the
    // missing names in one run instead of stopping at the first. Entries that cover two handles,
    // such as "imzhiJiao", need both the tile and its text.
    const Field fields[] = {
        {"details", p._details.Get() != nullptr}, {"ShowMessage", p._showMessage.Get() != nullptr}, {"narrow", p._norrow.Get() != nullptr},
        {"overview button", p._removeCameraPoint.Get() != nullptr}, {"WrongDate", p.objLianXi.Get() != nullptr},
        {"WrongDate_MinMap", p._wrongDate_Min.Get() != nullptr}, {"LiveSpeedPanel", p.liveSpeedPanel.Get() != nullptr},
        {"NetworkDisconnection", p.networkDisconnection.Get() != nullptr}, {"Back", p._resultBtn.Get() != nullptr},
        {"Logout", p._logout.Get() != nullptr}, {"callIn", p._maxMapCallIn.Get() != nullptr}, {"MinMapCallIn", p._minMapCallIn.Get() != nullptr},
        {"AreaSelectPanel", p.areaSelectPanel.Get() != nullptr}, {"LiveToRatePanel", p.LiveToRateObject() != nullptr},
        {"Loadiing", p.loading.Get() != nullptr}, {"Power", p._power.Get() != nullptr}, {"Power text", p._powerText.Get() != nullptr},
        {"load", p._load.Get() != nullptr}, {"load/Text", p.progreesText.Get() != nullptr}, {"load/Image", p.progreesImage.Get() != nullptr},
        {"breakTure", p._breakList.size() == 2 && p._breakList[0].Get() != nullptr},
        {"breakFales", p._breakList.size() == 2 && p._breakList[1].Get() != nullptr},
        {"soundOff", p._voice.Get() != nullptr}, {"callPhone", p._call.Get() != nullptr}, {"UnSign", p._unSign.Get() != nullptr},
        {"kaoshiriqi", p._KaoShiRiQi.Get() != nullptr}, {"leijixunlian", p._LeiJiXunLian.Get() != nullptr},
        {"moshi", p._XunLianLeiXing.Get() != nullptr}, {"chexingText", p._cheXing.Get() != nullptr},
        {"brake button", p.mClickBtnNew.Get() != nullptr}, {"btnshang", p.btnshang.Get() != nullptr}, {"btnxia", p.btnxia.Get() != nullptr},
        {"Video", p._video.Get() != nullptr}, {"NoRoom", p._noRoom.Get() != nullptr},
        {"sudu", p.chesu.Get() != nullptr}, {"dangwei", p.dangwei.Get() != nullptr}, {"zhuansu", p.zhuansu.Get() != nullptr}, {"fxp", p.fxp.Get() != nullptr},
        {"shousha", p.shousha.Get() != nullptr}, {"jiaosha", p.jiaosha.Get() != nullptr}, {"shache", p.shache.Get() != nullptr},
        {"zuo", p.zuodeng.Get() != nullptr}, {"you", p.youdeng.Get() != nullptr}, {"rainyDay", p.rainyDayText.Get() != nullptr},
        {"imzhiJiao", p.imzhijiao.Get() != nullptr && p.zhijiao.Get() != nullptr}, {"imquXian", p.imquxian.Get() != nullptr && p.quxian.Get() != nullptr},
        {"imceFang", p.imcefang.Get() != nullptr && p.cefang.Get() != nullptr}, {"impoQi", p.impoqi.Get() != nullptr && p.poqi.Get() != nullptr},
        {"imdaoChe", p.imdaoche.Get() != nullptr && p.daoche.Get() != nullptr},
        {"mark", p._mark.Get() != nullptr}, {"name", p._studentName.Get() != nullptr}, {"hangup", p._minBtnHangUp.Get() != nullptr},
        {"callIn button", p._minBtnCallIn.Get() != nullptr}, {"connecting", p._minMapConnecting.Get() != nullptr},
        {"TalkTime", p._minMapTalkTime.Get() != nullptr && p._minMapTalkTimeText.Get() != nullptr}, {"weijietong", p._weiJieTong.Get() != nullptr},
        {"mangxianzhong", p._mangXian.Get() != nullptr}, {"big mark", p._callInCarNum.Get() != nullptr},
        {"big name", p._callInStudentNanme.Get() != nullptr}, {"big answer", p._answer.Get() != nullptr}, {"big hangup", p._hangUp.Get() != nullptr},
    };
    for (const Field& f : fields) EXPECT_TRUE(f.found) << f.what;
    // The size is asserted before the loop, since an empty list would pass the loop without a
    // check.
    ASSERT_EQ(p.impingjia.size(), 5u);
    for (const auto& legend : p.impingjia) EXPECT_NE(legend.Get(), nullptr);
    // These children are not in the table above because they are reached by path. Renaming one in
    // the template would break the lookup without leaving a handle null.
    for (const char* path : {"lianxijilu", "chePaiToggle"}) EXPECT_NE(At(p.objLianXi.Get(), path), nullptr);
    EXPECT_NE(p.objLianXi->GetTransform()->Find("lianxijilu"), nullptr);
    EXPECT_NE(p._wrongDate_Min->GetTransform()->Find("cuowujilu"), nullptr);
    EXPECT_NE(p.liveSpeedPanel->GetTransform()->Find("Image/Speed"), nullptr);
    EXPECT_NE(p._logout->GetTransform()->Find("Back/No"), nullptr);
    EXPECT_NE(p._logout->GetTransform()->Find("Back/Yes"), nullptr);
    for (const char* item : {"zj/Image/Text", "qx/Image/Text", "cf/Image/Text", "pq/Image/Text", "dc/Image/Text"})
        EXPECT_NE(p.LiveToRateObject()->GetTransform()->Find(item), nullptr) << item;
}

TEST_F(SetupTest, StartsOnTheBigMapWithTheDetailReset) {
    EXPECT_EQ(UpdateInfomation::Instance.Get(), panel);
    EXPECT_TRUE(panel->canBack);
    EXPECT_FALSE(Shown(panel->objLianXi));
    EXPECT_FALSE(Shown(panel->_wrongDate_Min));
    EXPECT_FALSE(Shown(panel->_resultBtn));
    EXPECT_FALSE(Shown(panel->areaSelectPanel));
    EXPECT_FALSE(panel->LiveToRateObject()->ActiveSelf());
    EXPECT_FALSE(Shown(panel->_minMapCallIn));
    EXPECT_TRUE(Shown(panel->btnshang));
    EXPECT_FALSE(Shown(panel->btnxia));
    // The detail and the strip show their placeholder texts before any car is selected or any
    // signal has come in.
    EXPECT_EQ(Detail("Back/kaoshiriqi"), "-");
    EXPECT_EQ(Detail("Back/imzhiJiao/zhiJiao"), "未开始");
    EXPECT_EQ(Strip("sudu/Text"), "0km/h");
    // The logout dialog and the back button lie in front of the other panels.
    engine::Transform* canvas = panel->_resultBtn->GetTransform()->Parent();
    // Positions are counted from the end, so the check holds however many panels the canvas has.
    // With ten children the back button sits at index 8 and the dialog at 7, which leaves one
    // child, index 9, after both.
    EXPECT_EQ(panel->_resultBtn->GetTransform()->SiblingIndex(), canvas->ChildCount() - 2);
    EXPECT_EQ(panel->_logout->GetTransform()->SiblingIndex(), canvas->ChildCount() - 3);
}

TEST_F(SetupTest, LoadingScreenMessagesAndItsEnd) {
    struct Case {
        int type;
        const char* text;
    };
    // Types 3 and 2 share one text. Type 5 stands between them, so the text has to change on each
    // call and a call that did nothing would be noticed.
    for (const Case& c : {Case{3, "资源加载中..."}, Case{5, "系统异常，请稍后重试"}, Case{2, "资源加载中..."}}) {
        panel->NoPower(c.type);
        EXPECT_EQ(panel->_powerText->text, c.text);
        EXPECT_EQ(panel->PowerID, c.type);
    }
    // The text for type 1 carries its own colour markup, which is part of the compared string.
    panel->NoPower(1);
    EXPECT_EQ(panel->_powerText->text, "<color=#FF0000>检测到您还没有开通智能教练权限，请联系工作人员开通。</color>");
    panel->SetProgress("42%");
    EXPECT_EQ(panel->progreesText->text, "42%");

    // The loading screen has to be up at this point, otherwise the check that it closes would
    // prove nothing.
    ASSERT_TRUE(Shown(panel->loading));
    // The flag is a request to the frame update: the next frame takes it, sets it back to false,
    // closes the loading screen and shows the overview button and the practice record panel.
    panel->IsLoadResOver = true;
    loop.Step(0.02f);
    EXPECT_FALSE(panel->IsLoadResOver);
    EXPECT_FALSE(Shown(panel->loading));
    EXPECT_TRUE(Shown(panel->_norrow));
    EXPECT_TRUE(Shown(panel->objLianXi));
}

TEST_F(SetupTest, LiveBroadcastKeepsTheLoadingScreenFourSeconds) {
    // The broadcast flag is set before the loading flag, because the frame that takes the loading
    // flag decides whether to wait. The checks fall at 3.92 s, still shown, and at 4.22 s, closed.
    map->isLiveBroadcast = true;
    panel->IsLoadResOver = true;
    loop.Step(0.02f);
    loop.StepFor(3.9, 0.1);
    EXPECT_TRUE(Shown(panel->loading));
    loop.StepFor(0.3, 0.1);
    EXPECT_FALSE(Shown(panel->loading));
}

TEST_F(SetupTest, ServiceFailureShowsTheNoticeOnceAndTriesAgain) {
    // State 2 is consumed by the frame that handles it and goes back to 0, so the following frames
    // do not repeat the notice. The text equals that of NoPower(5), but PowerID stays 0 here. The
    // map's delay routine is left running for the next attempt.
    AllState::ConnectState = 2;
    loop.Step(0.02f);
    EXPECT_EQ(panel->_powerText->text, "系统异常，请稍后重试");
    EXPECT_EQ(panel->PowerID, 0);
    EXPECT_EQ(AllState::ConnectState, 0);
    EXPECT_TRUE(map->delayRoutine.IsRunning());
    // A second failure is handled again: the wait restarts.
    AllState::ConnectState = 2;
    loop.Step(0.02f);
    EXPECT_EQ(AllState::ConnectState, 0);
    EXPECT_TRUE(map->delayRoutine.IsRunning());
}

TEST_F(SetupTest, VoiceButtonTellsTheHostAndFollowsTheHostState) {
    engine::SceneObject* voice = panel->_voice.Get();
    // Each click flips the state, swaps the open and close children and reports the new value to
    // the host, so two clicks send "true" and then "false".
    panel->ClickVoice();
    EXPECT_TRUE(panel->voiceState);
    EXPECT_TRUE(Active(voice, "open"));
    EXPECT_FALSE(Active(voice, "close"));
    panel->ClickVoice();
    EXPECT_EQ(HostArgs("SwitchAudio"), (std::vector<std::string>{"true", "false"}));

    // A state that comes from the host also decides whether the button can be used: "1" turns the
    // voice on and enables the button, "0" turns it off and disables it.
    panel->SetVoiceState("1");
    EXPECT_TRUE(panel->voiceState);
    EXPECT_TRUE(voice->GetComponent<engine::Button>()->interactable());
    panel->SetVoiceState("0");
    EXPECT_FALSE(panel->voiceState);
    EXPECT_FALSE(voice->GetComponent<engine::Button>()->interactable());
    EXPECT_TRUE(Active(voice, "close"));
}

TEST_F(SetupTest, NetworkBannerVariantFollowsTheView) {
    struct Case {
        ESenceInfo view;
        bool live;
        bool big;
    };
    // The big map takes the big banner and the small map the small one, except in live broadcast,
    // where the small map gets the big one too.
    for (const Case& c : {Case{ESenceInfo::bigMap, false, true}, Case{ESenceInfo::smallMap, false, false},
                          Case{ESenceInfo::smallMap, true, true}}) {
        AllState::_currentMap = c.view;
        map->isLiveBroadcast = c.live;
        // The incoming-call box is shown first, so that the banner can be seen to hide it. The box
        // being hidden goes together with the call state becoming 1.
        panel->_minMapCallIn->SetActive(true);
        panel->SetNetworkDisconnection(true);
        EXPECT_TRUE(panel->NetworkBannerShown());
        EXPECT_TRUE(Shown(panel->networkDisconnection));
        EXPECT_EQ(Active(panel->networkDisconnection.Get(), "Imagebig"), c.big);
        EXPECT_EQ(Active(panel->networkDisconnection.Get(), "Imagesmall"), !c.big);
        EXPECT_FALSE(Shown(panel->_minMapCallIn));
        EXPECT_EQ(panel->mCallPhoneState, 1);
        panel->SetNetworkDisconnection(false);
        EXPECT_FALSE(Shown(panel->networkDisconnection));
    }
}

TEST_F(SetupTest, StripSlidesUpAndDownByItsButtons) {
    engine::Transform* t = strip->GetTransform();
    // The start height is read from the template, so the test depends on the 93 units of travel
    // and not on where the strip lies. Coming back to this height shows that a round trip leaves
    // no offset.
    const float y0 = t->LocalPosition().y;
    // Each slide has finished after 0.2 s, ten frames of 0.02 s. The two buttons swap, so the one
    // on show is the one for the opposite direction.
    Click(panel->btnshang.Get());
    loop.StepFor(0.2, 0.02);
    EXPECT_NEAR(t->LocalPosition().y, y0 + 93.0f, 0.01f);
    EXPECT_FALSE(Active(strip, "btnshang"));
    EXPECT_TRUE(Active(strip, "btnxia"));
    Click(panel->btnxia.Get());
    loop.StepFor(0.2, 0.02);
    EXPECT_NEAR(t->LocalPosition().y, y0, 0.01f);
    EXPECT_TRUE(Active(strip, "btnshang"));
    EXPECT_FALSE(Active(strip, "btnxia"));
}

TEST_F(SetupTest, BackOnTheBigMapAsksToLogOutAndYesLogsOutThenExits) {
    panel->ClickBack();
    ASSERT_TRUE(Shown(panel->_logout));
    // "No" closes the dialog and nothing more, which leaves it hidden for the check with canBack
    // off.
    Click(panel->_logout->GetTransform()->Find("Back/No")->Owner());
    EXPECT_FALSE(Shown(panel->_logout));

    // With canBack off the back button is ignored and the dialog does not open.
    panel->canBack = false;
    panel->ClickBack();
    EXPECT_FALSE(Shown(panel->_logout));
    panel->canBack = true;
    panel->ClickBack();
    engine::SceneObject* yes = panel->_logout->GetTransform()->Find("Back/Yes")->Owner();
    Click(yes);
    // "Yes" disables itself at once, so a second press during the wait cannot ask for another
    // exit.
    EXPECT_FALSE(yes->GetComponent<engine::Button>()->interactable());
    // The host is told about one second after the click: not yet at 0.9 s, and exactly once by 1.1
    // s.
    loop.StepFor(0.9, 0.1);
    EXPECT_TRUE(HostArgs("ConfirmExitFenrowCoach").empty());
    loop.StepFor(0.2, 0.1);
    EXPECT_EQ(HostArgs("ConfirmExitFenrowCoach").size(), 1u);
}

TEST_F(SetupTest, BrakeBannerCountdownShowsWholeSecondsAndHidesTheBannerAtZero) {
    AddRecord("DEV009", "U9", "王五");
    engine::SceneObject* banner = panel->_breakList[1].Get();
    banner->SetActive(true);
    // The countdown starts from this field, so it is set before the routine is started.
    panel->_waitTimes = 2.5f;
    engine::RoutineHandle countdown = panel->StartRoutine(panel->RelieveBreak("DEV009"));
    // After one second 1.5 s are left and the text is "1": the fraction is dropped, where rounding
    // would give "2". After 2.6 s in all the time has run out, the text is "0", the banner is
    // hidden and the routine has ended.
    loop.StepFor(1.0, 0.02);
    EXPECT_TRUE(banner->ActiveSelf());
    EXPECT_EQ(TextAt(banner, "Time")->text, "1");
    loop.StepFor(1.6, 0.02);
    EXPECT_FALSE(banner->ActiveSelf());
    EXPECT_FALSE(countdown.IsRunning());
    EXPECT_EQ(TextAt(banner, "Time")->text, "0");
}

}  // namespace

namespace {

// The loading bar's fill follows the percentage that the map writes; the
// packaged loading screen starts it empty, filling from the left.
TEST_F(SetupTest, TheLoadingBarFillsWithTheProgress) {
    struct Case {
        const char* text;
        float fill;
    };
    engine::Image* bar = panel->progreesImage.Get();
    ASSERT_NE(bar, nullptr);
    // The number in front of the percent sign is divided by 100, so "7%" gives 0.07. A text
    // without digits, "%", gives an empty bar and is still shown as it is.
    for (const Case& c : {Case{"0%", 0.0f}, Case{"7%", 0.07f}, Case{"42%", 0.42f}, Case{"98%", 0.98f},
                          Case{"100%", 1.0f}, Case{"%", 0.0f}}) {
        panel->SetProgress(c.text);
        EXPECT_EQ(panel->progreesText->text, c.text);
        EXPECT_FLOAT_EQ(bar->fillAmount(), c.fill) << c.text;
    }

    // The panel's own bar has been written to by now, so a fresh copy of the template is made to
    // see the values it is packaged with.
    engine::Prefab canvas = engine::Resources::LoadTemplate("Prefabs/UI/Canvas");
    ASSERT_TRUE(canvas);
    engine::SceneObject* made = engine::Instantiate(canvas);
    ASSERT_NE(made, nullptr);
    engine::Transform* image = made->GetTransform()->Find("Loadiing/load/Image");
    ASSERT_NE(image, nullptr);
    auto* packaged = image->Owner()->GetComponent<engine::Image>();
    ASSERT_NE(packaged, nullptr);
    EXPECT_EQ(packaged->type, engine::Image::Type::Filled);
    EXPECT_EQ(packaged->fillMethod, engine::Image::FillMethod::Horizontal);
    EXPECT_FLOAT_EQ(packaged->fillAmount(), 0.0f);
}

// The overview button belongs to the map: hidden while the loading screen
// shows, shown when loading ends on the big map.
TEST_F(SetupTest, TheOverviewButtonWaitsForTheMap) {
    ASSERT_TRUE(Shown(panel->loading));
    EXPECT_FALSE(Shown(panel->_norrow));
    // Time alone does not end loading: half a second passes with the button still hidden, and then
    // the flag brings it out within one frame.
    loop.StepFor(0.5, 0.02);
    EXPECT_FALSE(Shown(panel->_norrow));
    panel->IsLoadResOver = true;
    loop.Step(0.02f);
    EXPECT_FALSE(Shown(panel->loading));
    EXPECT_TRUE(Shown(panel->_norrow));
}

// The legend carries the packaged marks, so an evaluated course shows its
// grade's colour and the others the not-started one.
TEST_F(SetupTest, TheLegendsMarksColourTheEvaluatedCourses) {
    for (auto& legend : panel->impingjia) legend->SetSprite(nullptr);  // drop the fixture's named marks
    // This looks the fields up again and fills the emptied legends with the packaged marks.
    panel->FindCarDataFields();
    // The order is that of the legend list, from index 0 for "cha" to index 4 for "weikaishi". The
    // colours collected below keep it, so an index into one is an index into the other.
    const char* names[] = {"cha", "hege", "lianghao", "youxiu", "weikaishi"};
    std::vector<engine::Color> colours;
    for (std::size_t i = 0; i < 5; ++i) {
        const auto& sprite = panel->impingjia[i]->sprite();
        // The texture is asserted before its pixel is read, and the single pixel at the corner
        // then stands for the mark's colour.
        ASSERT_TRUE(sprite && sprite->texture()) << names[i];
        EXPECT_EQ(sprite->name, names[i]);
        colours.push_back(sprite->texture()->GetPixel(0, 0));
    }
    // All ten pairs have to differ. If two marks shared a colour, the tile checks below could not
    // tell which of them was shown.
    for (std::size_t i = 0; i < 5; ++i)
        for (std::size_t j = i + 1; j < 5; ++j) EXPECT_NE(colours[i], colours[j]) << names[i] << " " << names[j];

    // The record needs a student, because evaluations are not read for a car without one.
    AddRecord("DEV1", "U1", "张三");
    Select("DEV1");
    // A status picks the legend one index below it: "4" takes index 3 and "1" takes index 0. A
    // course that the reply does not name, such as the one behind imquXian, takes index 4.
    panel->SetPingJia(std::string(R"({"code":0,"result":[{"courseKey":"JQRCFTC","evaluate":"优秀","evaluateStatus":"4"},
                                    {"courseKey":"JQRZJZW","evaluate":"差","evaluateStatus":"1"}]})"));
    // A tile without image, sprite or texture gives the clear colour, so the comparison reports it
    // and no null pointer is followed.
    auto tile = [&](const char* path) {
        auto* image = At(details, path)->GetComponent<engine::Image>();
        return image && image->sprite() && image->sprite()->texture() ? image->sprite()->texture()->GetPixel(0, 0)
                                                                     : engine::Color::clear;
    };
    EXPECT_EQ(tile("Back/imceFang"), colours[3]);
    EXPECT_EQ(tile("Back/imzhiJiao"), colours[0]);
    EXPECT_EQ(tile("Back/imquXian"), colours[4]);
    // The tile itself is white: the mark's colour is what shows.
    EXPECT_EQ(At(details, "Back/imceFang")->GetComponent<engine::Image>()->color, engine::Color::white);
}

}  // namespace
