// The small map end to end against the simulator: a tap on a car's card
// opens its detail, the car's samples fill the strip, the service's student
// and evaluation replies fill the detail, the remote brake goes out and comes
// back as the car's answer, and a call is placed, answered and ended.
#include "devicesim/PanelService.h"
#include "devicesim/ReceivedMessages.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventData.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "panels/ClickBtnNew.h"
#include "protocol/TwinkleEnvelope.h"
#include "tests/e2e/E2eGround.h"

namespace {

// Fixture for the small map tests: the ground is already running when a test body begins, with
// replies set up for DEV101 and its student U101. Wait with Until or Frames rather than a bare
// StepUntil, because they tick panelService_; a brake instruction gets no answer while nothing
// ticks it.
class SmallMap : public E2eGround {
protected:
    SmallMap() : E2eGround("main-road.json") {}

    // The order matters: Serve comes before sim() is used, and the replies are in place before
    // StartGround lets the app ask for them. A failed assertion here makes gtest skip the test
    // body.
    void SetUp() override {
        E2eGround::SetUp();
        Serve();
        panelService_.Install(sim());
        panelService_.SetCount(0, 2);
        panelService_.SetCamera("DEV101", {{"ip", "10.1.0.7"}, {"ipAccount", "admin"}, {"ipPort", "554"},
                                           {"ipPassword", "cam-pass-101"}, {"ipRtsp", "/live/101"}});
        panelService_.SetStudent("U101", {{"carType", "C1"}, {"examDate", "2027-03-01"}, {"trainingHours", "12"},
                                          {"trainingMinutes", "30"}, {"trainingCount", 9}});
        // Two courses only. The first test also reads a third one, zhiJiao, which has no entry
        // here and so must show 未开始.
        panelService_.SetEvaluations("U101", nlohmann::json::parse(R"([
            {"courseKey":"JQRCFTC","evaluate":"优秀","evaluateStatus":"4"},
            {"courseKey":"JQRPDDDTCHQB_2","evaluate":"合格","evaluateStatus":"2"}])"));
        panelService_.SetBrake(0.5, true);
        ASSERT_TRUE(StartGround());
    }

    // Frames until `done`, the simulator answering brake instructions on game time meanwhile.
    bool Until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        // The tick runs before the check on each pass, so the simulator keeps answering even while
        // the condition is still false.
        return StepUntil(
            [&] {
                panelService_.Tick(sim(), engine::Time::GameTime());
                return done();
            },
            limit);
    }
    // `seconds` of game time.
    void Frames(double seconds) {
        // The end is fixed once, as a point in game time: called at 12.0, Frames(0.3) stops at the
        // first check at or past 12.3. Until's default limit of ten seconds also ends the wait, so
        // keep the spans short.
        const double end = engine::Time::GameTime() + seconds;
        Until([end] { return engine::Time::GameTime() >= end; });
    }

    // Invokes the button's handler directly, with no pointer event or hit test, so the
    // interactable check stands in for what a real tap would respect. A failed assertion returns
    // from Click only; the calling test runs on.
    static void Click(engine::SceneObject* o) {
        ASSERT_NE(o, nullptr);
        auto* button = o->GetComponent<engine::Button>();
        ASSERT_NE(button, nullptr) << o->Name();
        ASSERT_TRUE(button->interactable()) << o->Name();
        button->onClick.Invoke();
    }
    void TapCard(const std::string& id) {
        CarController* car = Car(id);
        ASSERT_NE(car, nullptr);
        ASSERT_NE(car->canvas.Get(), nullptr);
        Click(car->canvas->Find("ImageMoby")->Owner());
    }
    // Both conditions are needed: with the small map already open for another car, the map state
    // alone would be true at once.
    void Open(const std::string& id) {
        TapCard(id);
        ASSERT_TRUE(Until([&] {
            return AllState::_currentMap == ESenceInfo::smallMap && AllState::_currentStudentDeviceID == id;
        }));
    }
    // A missing root, path or text component gives a marker with the path instead of a crash.
    // Until can therefore poll for an object that does not exist yet, and a failed comparison
    // prints which path was absent.
    std::string Text(engine::SceneObject* root, const std::string& path) {
        engine::Transform* t = root ? root->GetTransform()->Find(path) : nullptr;
        auto* text = t ? t->Owner()->GetComponent<engine::Text>() : nullptr;
        return text ? text->text : "<missing " + path + ">";
    }
    std::string Detail(const std::string& path) { return Text(panel_->_details.Get(), path); }
    std::string Strip(const std::string& path) { return Text(panel_->_showMessage.Get(), path); }

    // Arguments in call order, so back() is the latest call and the size is the number of calls so
    // far. A call without an argument still counts, as an empty string.
    std::vector<std::string> HostArgs(const std::string& method) {
        std::vector<std::string> out;
        for (const auto& call : host_->Calls())
            if (call.method == method) out.push_back(call.arg.value_or(""));
        return out;
    }
    // Filters the host's usage reports by eventName and returns just their buriedPoint part. Each
    // report must carry valid JSON, since parse throws on anything else, an empty argument
    // included.
    std::vector<nlohmann::json> UsageEvents(const std::string& name) {
        std::vector<nlohmann::json> out;
        for (const std::string& arg : HostArgs("OnDataBuriedPoint")) {
            nlohmann::json j = nlohmann::json::parse(arg);
            if (j["eventName"] == name) out.push_back(j["buriedPoint"]);
        }
        return out;
    }
    // Reading does not use the messages up: a later call returns the earlier ones again with the
    // new ones behind them. The brake test relies on this when it finds the release at index 1.
    template <class M>
    std::vector<M> Received(SmartDeviceType kind) {
        return devicesim::ReceivedMessages<M>(sim(), kind);
    }
    std::vector<std::string> TalkCodes() {
        std::vector<std::string> out;
        for (const auto& m : Received<ScreenAviReq>(SmartDeviceType::ScreenAviReq)) out.push_back(m.msgcode());
        return out;
    }
    // The sprite's name tells which face the plate card wears, such as card_normal or card_braked.
    // A missing car, card, image or sprite gives an empty string.
    std::string CardFace(const std::string& id) {
        CarController* car = Car(id);
        engine::Transform* card = car && car->canvas.Get() ? car->canvas->Find("ImageMoby") : nullptr;
        auto* image = card ? card->Owner()->GetComponent<engine::Image>() : nullptr;
        return image && image->sprite() ? image->sprite()->name : "";
    }

    devicesim::PanelService panelService_;
};

TEST_F(SmallMap, ATapOnACardOpensTheCarWithItsStripStudentAndEvaluations) {
    // Capture starts before the tap, so the password check further down covers the log from the
    // opening of the car onwards.
    engine::LogCapture log;
    Open("DEV101");
    EXPECT_TRUE(panel_->_details->ActiveSelf());
    EXPECT_TRUE(panel_->_showMessage->ActiveSelf());
    EXPECT_FALSE(panel_->_norrow->ActiveSelf());

    // The reply arrives some frames after the tap. One of its fields is waited for; the others
    // from the same student record are then compared directly.
    ASSERT_TRUE(Until([&] { return Detail("Back/chexingText") == "C1"; }));
    EXPECT_EQ(Detail("Back/kaoshiriqi"), "2027-03-01");
    EXPECT_EQ(Detail("Back/leijixunlian"), "12小时30分钟/9次");
    // The evaluations are set up apart from the student record, so they get a wait of their own.
    ASSERT_TRUE(Until([&] { return Detail("Back/imceFang/ceFang") == "优秀"; }));
    EXPECT_EQ(Detail("Back/impoQi/poQi"), "合格");
    EXPECT_EQ(Detail("Back/imzhiJiao/zhiJiao"), "未开始");

    // The camera goes to the host without its password in any log line.
    ASSERT_TRUE(Until([&] { return !HostArgs("PlayMediaStream").empty(); }));
    nlohmann::json video = nlohmann::json::parse(HostArgs("PlayMediaStream").back());
    EXPECT_EQ(video["deviceID"], "DEV101");
    EXPECT_EQ(video["ipAddress"], "10.1.0.7");
    EXPECT_EQ(video["videoProtocols"], "1");
    EXPECT_EQ(video["password"], "cam-pass-101");
    EXPECT_FALSE(log.Contains("cam-pass-101"));

    // The steering value shows which part of the sample the strip reads: Info says SteeringAngle
    // 0, yet the strip must show 左10°, which comes from s9 in the signal part, 32668 being 100
    // below 32768. The speed 12.4 is shown without its fraction, as 12km/h.
    SendSample(Sample("DEV101", {2, 0, 3})
                   .Info(R"({"CurEngineRpmSpeed":1500,"CurCarSpeed":12,"SteeringAngle":0,"GearsType":3})")
                   .Signal(R"({"s28":"12.4","s7":"1500","s9":"32668","s5":"1","s4":"0","s31":"1","s13":"1",)"
                           R"("s14":"0","mode":"","s57":"1"})"));
    ASSERT_TRUE(Until([&] { return Strip("sudu/Text") == "12km/h"; }));
    EXPECT_EQ(Strip("dangwei/Text"), "3档");
    EXPECT_EQ(Strip("zhuansu/Text"), "1500转");
    EXPECT_EQ(Strip("fxp/Text"), "左10°");
    EXPECT_EQ(Strip("shousha/Text"), "拉起");
    EXPECT_EQ(Strip("shache/Text"), " 开");
    EXPECT_EQ(Strip("rainyDay/Text"), "开");

    // A sample of another car leaves the strip alone.
    SendSample(Sample("DEV102", {5, 0, 5}).Signal(R"({"s28":"40","s7":"2500","s9":"32768","s5":"0","s4":"0"})"));
    // That nothing changes cannot be waited for, so a fixed span passes instead. Had the other
    // car's sample reached the strip, it would now read 40km/h.
    Frames(0.3);
    EXPECT_EQ(Strip("sudu/Text"), "12km/h");

    // Back is refused while the camera still flies to the car.
    ASSERT_TRUE(Until([&] { return panel_->canBack; }));
    ASSERT_TRUE(panel_->_resultBtn->ActiveSelf());
    Click(panel_->_resultBtn.Get());
    ASSERT_TRUE(Until([&] { return AllState::_currentMap == ESenceInfo::bigMap; }));
    EXPECT_FALSE(panel_->_details->ActiveSelf());
    EXPECT_EQ(UsageEvents("Robot_PageStay").size(), 2u);
}

TEST_F(SmallMap, ThreeTapsBrakeTheCarAndATwoSecondHoldReleasesIt) {
    Open("DEV101");
    ClickBtnNew* button = panel_->mClickBtnNew.Get();
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(button->student, "DEV101");
    engine::PointerEventData tap;
    // Down and up fall between the same two frames, so none of these presses can count as a hold.
    // The 0.3 s after each one keeps the taps apart while leaving them close enough to count as a
    // series.
    for (int i = 0; i < 3; ++i) {
        button->OnPointerDown(tap);
        button->OnPointerUp(tap);
        Frames(0.3);
    }
    // Declared outside the wait and refilled inside it, so the checks below use the very list that
    // ended the wait.
    auto instructions = Received<SystemInstruction>(SmartDeviceType::SystemInstruction);
    ASSERT_TRUE(Until([&] {
        instructions = Received<SystemInstruction>(SmartDeviceType::SystemInstruction);
        return !instructions.empty();
    }));
    // Code 2 is the brake; the release further down goes out as 3.
    EXPECT_EQ(instructions[0].instructioncode(), 2);
    EXPECT_EQ(instructions[0].deviceid(), "DEV101");

    // The car's answer: braked, on the button and on the plate card.
    ASSERT_TRUE(Until([&] { return AllState::StudentPage.Find("DEV101")->breakStatus == EBreakState::onBreak; }));
    // The wait ends on the stored brake state. A few more frames let the button's label and the
    // card follow it before they are read.
    Frames(0.1);
    EXPECT_EQ(button->mtex->text, "长按解除刹车");
    EXPECT_EQ(CardFace("DEV101"), "card_braked");
    ASSERT_EQ(UsageEvents("Robot_Brake").size(), 1u);
    EXPECT_EQ(UsageEvents("Robot_Brake")[0]["vehicleId"], "DEV101");

    // The pointer stays down while Until lets game time pass, which is what makes this a hold. The
    // label must change before the finger lifts, so the up event comes only after the wait.
    button->OnPointerDown(tap);
    ASSERT_TRUE(Until([&] { return button->mtex->text == "刹车解除中"; }, std::chrono::seconds(5)));
    button->OnPointerUp(tap);
    ASSERT_TRUE(Until([&] { return AllState::StudentPage.Find("DEV101")->breakStatus == EBreakState::none; }));
    Frames(0.1);
    instructions = Received<SystemInstruction>(SmartDeviceType::SystemInstruction);
    ASSERT_EQ(instructions.size(), 2u);
    EXPECT_EQ(instructions[1].instructioncode(), 3);
    EXPECT_EQ(button->mtex->text, "连点3次远程刹车");
    EXPECT_EQ(CardFace("DEV101"), "card_normal");
    EXPECT_EQ(UsageEvents("Robot_BrakeTime").size(), 1u);
}

TEST_F(SmallMap, ACallIsPlacedAnsweredTimedAndHungUp) {
    Open("DEV101");
    Click(panel_->_call.Get());
    // No frame runs between the click and these checks: the state change and the request to the
    // host must happen within the click handler itself.
    EXPECT_EQ(panel_->CallStateNow(), NewECallState::call);
    ASSERT_EQ(HostArgs("createRoomConfigInfo").size(), 1u);
    const std::string room = HostArgs("createRoomConfigInfo")[0];
    // One room id has to link the host's room, the panel, the request to the car and the
    // heartbeat; hanging up empties it.
    EXPECT_EQ(room, panel_->RoomID);
    ASSERT_TRUE(Until([&] { return TalkCodes().size() == 1; }));
    EXPECT_EQ(Received<ScreenAviReq>(SmartDeviceType::ScreenAviReq)[0].roomid(), room);

    SendHost("ConnectRoomSuccess");
    ASSERT_TRUE(Until([&] { return panel_->CallStateNow() == NewECallState::AlreadyAnswer; }));
    // The in-call heartbeat every 2 s while talking.
    ASSERT_TRUE(Until([&] {
        return !Received<ScreenCallingHeartbeatReqMessage>(SmartDeviceType::ScreenCallingHeartBeatReq).empty();
    }, std::chrono::seconds(5)));
    auto beat = Received<ScreenCallingHeartbeatReqMessage>(SmartDeviceType::ScreenCallingHeartBeatReq)[0];
    EXPECT_EQ(beat.roomid(), room);
    EXPECT_EQ(beat.deviceid(), "DEV101");
    // Only the minutes are compared, because the seconds depend on how long the waits took: 00:02
    // and 00:03 both pass.
    EXPECT_EQ(Text(panel_->_minMapCallIn.Get(), "back/TalkTime/Text").substr(0, 3), "00:");

    Click(panel_->_minMapCallIn->GetTransform()->Find("back/hangup")->Owner());
    EXPECT_EQ(panel_->CallStateNow(), NewECallState::Hangup);
    EXPECT_FALSE(panel_->_minMapCallIn->ActiveSelf());
    EXPECT_EQ(panel_->RoomID, "");
    ASSERT_TRUE(Until([&] { return TalkCodes().size() == 2; }));
    // Placing the call sends s0 and hanging up sends s1, in that order.
    EXPECT_EQ(TalkCodes(), (std::vector<std::string>{"s0", "s1"}));
    EXPECT_EQ(HostArgs("screenHangUpAndDisconnect").size(), 1u);
    auto talks = UsageEvents("Robot_TalkTime");
    ASSERT_EQ(talks.size(), 1u);
    // The call lasted at least until the first heartbeat, so a zero duration would mean the talk
    // was not timed.
    EXPECT_NE(talks[0]["usageTime"], "00:00:00");
    EXPECT_EQ(panel_->mCallPhoneState, 1);
}

TEST_F(SmallMap, TheCarCallsTheScreenAndHangsUpAfterTheAnswer) {
    Open("DEV101");
    // r0 is the car's incoming call; r1, sent later, is the car hanging up.
    service().SendCallSignal(sim(), "DEV101", "r0", "");
    ASSERT_TRUE(Until([&] { return panel_->CallStateNow() == NewECallState::JQRComing; }));
    EXPECT_EQ(Text(panel_->_minMapCallIn.Get(), "back/mark"), "粤A20001");
    EXPECT_EQ(Text(panel_->_minMapCallIn.Get(), "back/name"), "张三");
    Click(panel_->_minMapCallIn->GetTransform()->Find("back/callIn")->Owner());
    EXPECT_EQ(panel_->CallStateNow(), NewECallState::Answer);
    SendHost("ConnectRoomSuccess");
    ASSERT_TRUE(Until([&] { return panel_->CallStateNow() == NewECallState::AlreadyAnswer; }));
    service().SendCallSignal(sim(), "DEV101", "r1", "");
    ASSERT_TRUE(Until([&] { return panel_->CallStateNow() == NewECallState::JQRHangup; }));
    EXPECT_FALSE(panel_->CallDevice.has_value());
    ASSERT_TRUE(Until([&] { return TalkCodes().size() == 1; }));
    // The answer, s2, is the only code the screen sends. When the car ends the call, no s1 goes
    // back to it.
    EXPECT_EQ(TalkCodes(), std::vector<std::string>{"s2"});
}

TEST_F(SmallMap, AStudentLogoutKeepsTheCarOpenADeviceLogoutReturnsToTheOverview) {
    Open("DEV101");
    service().SendLogout(sim(), "DEV101", "U101");
    // The student's logout keeps the entry in StudentPage and changes its name to 未登录, so Find
    // still returns it here.
    ASSERT_TRUE(Until([&] { return AllState::StudentPage.Find("DEV101")->StuName == "未登录"; }));
    EXPECT_EQ(AllState::_currentMap, ESenceInfo::smallMap);
    EXPECT_TRUE(panel_->_unSign->ActiveSelf());
    EXPECT_EQ(Text(Car("DEV101")->canvas->Owner(), "ImageMoby/TextName"), "未登录");

    // The empty user id is what makes this a logout of the device rather than of a student. The
    // car and its StudentPage entry are then removed, while DEV102 stays.
    service().SendLogout(sim(), "DEV101", "");
    ASSERT_TRUE(Until([&] { return AllState::_currentMap == ESenceInfo::bigMap; }));
    EXPECT_EQ(Car("DEV101"), nullptr);
    EXPECT_EQ(AllState::StudentPage.Find("DEV101"), nullptr);
    EXPECT_NE(Car("DEV102"), nullptr);
}

}  // namespace
