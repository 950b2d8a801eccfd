// The panel's server queries against the simulator: paths, bodies and
// headers, what reaches the host, and replies that cannot be read.
#include "tests/panels/detail/ServiceFixture.h"

namespace {

const char* kCamera = "/robot/camera/getCameraIpInfoByDeviceId";
const char* kStudent = "/robot/getStudentBaseInfo";
const char* kEvaluate = "/robot/getRobotPhoneScreenEvaluate";

class QueriesTest : public ServicePanelTest {
protected:
    // Connect returns once the roster holds its three records, so Select finds DEV001. Clearing
    // the host afterwards drops whatever it recorded up to then, which lets the tests read
    // `HostArgs(...).at(0)` as their own first call. The replies are filled in before a test sends
    // its first query.
    void SetUp() override {
        Connect();
        Select("DEV001");
        host->Clear();
        panelService.SetCamera("DEV001", {{"ip", "10.0.0.5"}, {"ipAccount", "admin"}, {"ipPort", "554"},
                                          {"ipPassword", "secret-cam-pw"}, {"ipRtsp", "/live/1"}});
        panelService.SetStudent("U001", {{"carType", "C2"}, {"examDate", "2026-02-01"}, {"trainingHours", "3"},
                                         {"trainingMinutes", "20"}, {"trainingCount", 7}});
        panelService.SetEvaluations(
            "U001", nlohmann::json::parse(R"([{"courseKey":"JQRCFTC","evaluate":"优秀","evaluateStatus":"4"}])"));
    }
    // The count runs over the simulator's whole life, so a test that repeats a query passes the
    // earlier count plus one. Frames are stepped with zero game time: waiting here does not bring
    // the next evaluation poll nearer.
    bool WaitRequests(const std::string& path, std::size_t n) {
        return StepUntil([&] { return RequestsTo(path).size() >= n; }, 0.0f);
    }
    // Real time for replies to come back through the frame loop.
    void Settle() {
        // Thirty frames with 2 ms of sleep each give at least 60 ms of real time, while game time
        // stands still.
        for (int i = 0; i < 30; ++i) {
            loop.Step(0.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

TEST_F(QueriesTest, CameraRequestAndTheStreamHandedToTheHost) {
    engine::LogCapture log;
    panel->GetVideoDate();
    ASSERT_TRUE(StepUntil([&] { return !HostArgs("PlayMediaStream").empty(); }, 0.0f));
    auto request = RequestsTo(kCamera).at(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.body, R"({"deviceId":"DEV001"})");
    EXPECT_EQ(request.Header("Content-Type").value_or(""), "application/json");
    // The ordered parser keeps the keys as the host received them. The default one sorts them, and
    // "account" would then come first instead of "x".
    auto play = nlohmann::ordered_json::parse(HostArgs("PlayMediaStream").at(0));
    EXPECT_EQ(play["videoProtocols"], "1");
    EXPECT_EQ(play["ipAddress"], "10.0.0.5");
    EXPECT_EQ(play["account"], "admin");
    EXPECT_EQ(play["ipPort"], "554");
    EXPECT_EQ(play["password"], "secret-cam-pw");   // handed over, never logged
    EXPECT_EQ(play["rtspAddress"], "/live/1");
    EXPECT_EQ(play["deviceID"], "DEV001");
    EXPECT_EQ(play["userId"], "U001");
    EXPECT_EQ(play.begin().key(), "x");
    EXPECT_EQ(panel->IPC, "10.0.0.5");
    EXPECT_FALSE(log.Contains("secret-cam-pw"));
}

TEST_F(QueriesTest, CameraRepliesWithoutCameraOrUnreadable) {
    struct Case {
        const char* reply;     // none: the normal reply with a null camera
        bool offered;          // the waiting big-map call is offered
        const char* ipc;
    };
    // The first three replies can be read but name no camera: the address is emptied and the call
    // is offered, even with code "1". The last three are no JSON, lack the camera member or lack
    // the result, and they leave both the address and the waiting call alone.
    const Case cases[] = {{nullptr, true, ""},
                          {R"({"code":"1","msg":"x"})", true, ""},
                          {R"({"code":"0","result":{"robotCameraConfigVO":{}}})", true, ""},
                          {"not json", false, "old"},
                          {R"({"code":"0","result":{}})", false, "old"},
                          {R"({"msg":"OK"})", false, "old"}};
    for (const Case& c : cases) {
        // The null row has to stay first, because this loop never takes a raw reply off again once
        // one is set.
        if (c.reply)
            panelService.SetRawReply(kCamera, std::string(c.reply));
        else
            panelService.SetCamera("DEV001", nullptr);
        // Each row starts from a known address and a waiting call, since the row before may have
        // changed both.
        panel->IPC = "old";
        panel->isBigMapIPCCall = true;
        AllState::callCoach = "DEV001";
        std::size_t before = RequestsTo(kCamera).size();
        panel->GetVideoDate();
        ASSERT_TRUE(WaitRequests(kCamera, before + 1));
        // WaitRequests returns when the request has arrived, which is before its reply is handled.
        // Without this pause the rows that expect "old" would pass without testing anything.
        Settle();
        EXPECT_EQ(panel->IPC, c.ipc) << (c.reply ? c.reply : "null");
        EXPECT_EQ(!panel->isBigMapIPCCall, c.offered) << (c.reply ? c.reply : "null");
        EXPECT_TRUE(HostArgs("PlayMediaStream").empty());
        if (c.offered) {
            EXPECT_EQ(panel->CallStateNow(), NewECallState::JQRComing);
        }
        // The call is put back to none, so a JQRComing in a later row has to come from that row's
        // own reply.
        panel->ProcessPhone(NewECallState::none, "DEV001");
    }
}

TEST_F(QueriesTest, NoRosterRecordSendsNoCameraRequest) {
    engine::LogCapture log;
    Select("NOPE");
    panel->GetVideoDate();
    Settle();
    EXPECT_TRUE(RequestsTo(kCamera).empty());
    EXPECT_TRUE(log.Contains("不请求摄像头"));
}

TEST_F(QueriesTest, StudentInformationIsAFormPostAndItsReplyIsShown) {
    // This call starts the student query and the evaluation poll together. The poll goes on until
    // StopPingJia, which is why the tests that use it end with that call.
    panel->SetForecastPass(std::string("DEV001"));
    ASSERT_TRUE(StepUntil([&] { return TextAt(details, "Back/chexingText")->text == "C2"; }, 0.0f));
    auto request = RequestsTo(kStudent).at(0);
    EXPECT_EQ(request.method, "POST");
    // The body is form-encoded although the header below says JSON; the two are checked separately
    // so that neither is changed to match the other.
    EXPECT_EQ(request.body, "userId=U001&jxId=school-0001");
    EXPECT_EQ(request.Header("Content-Type").value_or(""), "application/json");
    EXPECT_EQ(Detail("Back/kaoshiriqi"), "2026-02-01");
    // Hours 3, minutes 20 and count 7 are joined into one text. The count comes as a number and
    // the other two as strings, and both kinds are read.
    EXPECT_EQ(Detail("Back/leijixunlian"), "3小时20分钟/7次");
    EXPECT_FALSE(Active(details, "Back/impoQi"));
    EXPECT_FALSE(Active(details, "Back/Imagett/poqitext"));
    EXPECT_EQ(HostArgs("OnGetStartTime").at(0), AllState::StudentPage.Find("DEV001")->StartTime);
    panel->StopPingJia();
}

TEST_F(QueriesTest, AReplyForAnEarlierSelectionIsDropped) {
    engine::LogCapture log;
    const std::string carType = Detail("Back/chexingText");
    panel->SetForecastPass(std::string("DEV001"));
    // No frame runs between the request and this change of selection, so the reply for DEV001 is
    // handled while DEV002 is selected.
    Select("DEV002");
    ASSERT_TRUE(StepUntil([&] { return log.Contains("换学员了1"); }, 0.0f));
    // The further frames would show a late write to the details, after the log line has already
    // reported the drop.
    Settle();
    EXPECT_EQ(Detail("Back/chexingText"), carType);
    panel->StopPingJia();
}

TEST_F(QueriesTest, EvaluationPollEveryThreeSecondsUntilStopped) {
    panel->SetForecastPass(std::string("DEV001"));
    ASSERT_TRUE(WaitRequests(kEvaluate, 1));
    EXPECT_EQ(RequestsTo(kEvaluate)[0].query, "userId=U001&schoolId=school-0001");
    EXPECT_EQ(RequestsTo(kEvaluate)[0].Header("Content-Type").value_or(""), "application/json");
    // The first reply is awaited with zero-time frames, so almost the whole three seconds still
    // lie ahead. At 2.9 s there is still one request, and at 3.1 s the second is due.
    ASSERT_TRUE(StepUntil([&] { return Detail("Back/imceFang/ceFang") == "优秀"; }, 0.0f));
    StepGame(2.9, 0.1f);
    Settle();
    EXPECT_EQ(RequestsTo(kEvaluate).size(), 1u);
    StepGame(0.2, 0.1f);
    ASSERT_TRUE(WaitRequests(kEvaluate, 2));
    EXPECT_TRUE(UpdateInfomation::isLoopPJ);
    panel->StopPingJia();
    EXPECT_FALSE(UpdateInfomation::isLoopPJ);
    // Six seconds cover two poll periods; a poll still running would raise the count from 2 to 4.
    StepGame(6.0, 0.1f);
    Settle();
    EXPECT_EQ(RequestsTo(kEvaluate).size(), 2u);
}

TEST_F(QueriesTest, AnUnreadableEvaluationKeepsTheLastShown) {
    panel->SetForecastPass(std::string("DEV001"));
    ASSERT_TRUE(StepUntil([&] { return Detail("Back/imceFang/ceFang") == "优秀"; }, 0.0f));
    // The reply is valid JSON with a good code but has no result member. It is set after the first
    // grade is shown, so there is something to keep.
    panelService.SetRawReply(kEvaluate, std::string(R"({"code":"0"})"));
    StepGame(3.1, 0.1f);
    ASSERT_TRUE(WaitRequests(kEvaluate, 2));
    Settle();
    EXPECT_EQ(Detail("Back/imceFang/ceFang"), "优秀");
    panel->StopPingJia();
}

TEST_F(QueriesTest, CarCountMismatchLogsInAgain) {
    struct Case {
        const char* reply;   // none: the counts below
        int standby, training;
        bool again;
    };
    // The roster: DEV001 and DEV002 with students, DEV003 without.
    const Case cases[] = {{nullptr, 1, 2, false},
                          {nullptr, 2, 2, true},
                          {R"({"code":0,"msg":"OK","result":{"trainingCount":2}})", 0, 0, false},
                          {R"({"code":1,"msg":"busy","result":{"standbyCount":9,"trainingCount":9}})", 0, 0, false},
                          {"<html>", 0, 0, false}};
    for (const Case& c : cases) {
        if (c.reply)
            panelService.SetRawReply(ServerCommon::ServerAPI::Get_Car_Num, std::string(c.reply));
        else {
            // A raw reply would stand in for the counts, so it is taken off before they are set.
            panelService.SetRawReply(ServerCommon::ServerAPI::Get_Car_Num, std::nullopt);
            panelService.SetCount(c.standby, c.training);
        }
        int logins = service->LoginCount();
        std::size_t before = RequestsTo(ServerCommon::ServerAPI::Get_Car_Num).size();
        panel->ReflushCarNum();
        ASSERT_TRUE(WaitRequests(ServerCommon::ServerAPI::Get_Car_Num, before + 1));
        EXPECT_EQ(RequestsTo(ServerCommon::ServerAPI::Get_Car_Num).back().query, "schoolId=school-0001");
        Settle();
        if (c.again) {
            EXPECT_TRUE(StepUntil([&] { return service->LoginCount() == logins + 1; }, 0.0f));
        } else {
            // The condition is never true, so this simply gives a login already on its way 50 ms
            // to reach the simulator before the count is compared.
            sim->WaitFor([] { return false; }, std::chrono::milliseconds(50));
            EXPECT_EQ(service->LoginCount(), logins) << (c.reply ? c.reply : "counts");
        }
        // The next row compares its counts with the roster again, so all three records have to be
        // in before it starts.
        ASSERT_TRUE(StepUntil([&] { return AllState::StudentPage.Count() == 3; }, 0.0f));
    }
}

}  // namespace
