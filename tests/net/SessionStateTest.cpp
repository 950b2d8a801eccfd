// Session state, roster records, server settings and the builders' rules.
#include "net/ApplicationData.h"
#include "net/StudentPageInfo.h"
#include "panels/ClickBtnNew.h"
#include "tests/net/NetFixture.h"

namespace {

using ServerCommon::ServerAPI;

// Checks the rules by which session state is filled: roster messages copied into student records,
// server settings read from packaged JSON, and the request values built from them. The code under
// test keeps much of its state in statics such as AllState and ServerAPI, so a value set by one
// step is still there for the next. The fixture therefore clears the packaged resources before and
// after each test, and tests that replace a clock, number source or setting put it back
// themselves. Most tests feed input directly into one call and read the statics or the captured
// log afterwards, with no server involved.
class SessionStateTest : public NetTest {
protected:
    SessionStateTest() { engine::Resources::Clear(); }
    ~SessionStateTest() override { engine::Resources::Clear(); }
};

// One roster message and the record it must give. The strings go into the message unchanged, so an
// empty one stands for a field the service left blank.
struct RecordCase {
    const char* stuName;
    const char* userId;
    const char* breakStatus;
    const char* expectName;
    EBreakState expectBreak;
};

TEST_F(SessionStateTest, RosterMessageCopyRules) {
    // A name is shown only when both name and user id are present; with either one blank the
    // record reads 未登录. For the brake only the exact text "1" means onBreak, so "0", "2", "true"
    // and an empty string all give none.
    const std::vector<RecordCase> cases = {
        {"张三", "U1", "1", "张三", EBreakState::onBreak},
        {"张三", "", "0", "未登录", EBreakState::none},
        {"", "U1", "2", "未登录", EBreakState::none},
        {"李四", "U2", "true", "李四", EBreakState::none},
        {"李四", "U2", "", "李四", EBreakState::none},
    };
    for (const auto& c : cases) {
        StudentPageInfoMessage m;
        m.set_deviceid("D1");
        m.set_stuname(c.stuName);
        m.set_userid(c.userId);
        m.set_breakstatus(c.breakStatus);
        m.set_carnumber("粤A1");
        m.set_ippassword("pw");
        StudentPageInfo record;
        // Call state and area are not part of the message. They are preset to unusual values so
        // the checks below would notice if the copy reset them.
        record.callState = NewECallState::JQRBusy;
        record.areaId = "area-3";
        record.SetServerResult(m);
        EXPECT_EQ(record.StuName, c.expectName);
        EXPECT_EQ(record.breakStatus, c.expectBreak);
        // Holds for all five cases, including the two whose name is replaced by 未登录.
        EXPECT_EQ(record.carState, ECarState::onLine_Student);
        EXPECT_EQ(record.callState, NewECallState::JQRBusy);
        EXPECT_EQ(record.areaId, "area-3");
        EXPECT_EQ(record.ipPassword, "pw");
    }
}

TEST_F(SessionStateTest, AnEmptyPlateIsLoggedAndTheRecordStillFilled) {
    engine::LogCapture log;
    StudentPageInfoMessage m;
    m.set_deviceid("D1");
    m.set_stuname("张三");
    m.set_userid("U1");
    // No plate was set on the message. The missing plate must only produce a log line, and the
    // user id read afterwards shows that the copy was not cut short.
    StudentPageInfo record;
    record.SetServerResult(m);
    EXPECT_TRUE(log.Contains("车牌号为空:Deviceid=D1,StuName张三"));
    EXPECT_EQ(record.UserId, "U1");
}

TEST_F(SessionStateTest, BrakeRedrawOnlyForTheSelectedDeviceOnTheSmallMap) {
    auto* panel = AddPanel();
    auto* button = panel->Owner()->AddComponent<ClickBtnNew>();
    // SetServerResult reaches the button through the panel, so without this link there would be no
    // redraw flag to observe.
    panel->mClickBtnNew = button;
    StudentPageInfoMessage m;
    m.set_deviceid("D1");
    AllState::_currentStudentDeviceID = "D1";
    StudentPageInfo record;
    record.SetServerResult(m);   // big map
    EXPECT_FALSE(button->needRefush);
    // The device was already selected during the first copy, so the map is the only thing that
    // changes between the two calls and must be what lets the redraw through.
    AllState::_currentMap = ESenceInfo::smallMap;
    record.SetServerResult(m);
    EXPECT_TRUE(button->needRefush);
}

// nowScene picks the entry of httpAndWSUrls; failed says whether the load error must appear in the
// log.
struct EnvironmentCase {
    int nowScene;
    const char* expectBase;
    const char* expectType;
    bool failed;
};

TEST_F(SessionStateTest, EnvironmentSelection) {
    const std::string urls = R"({"index":0,"httpAndWSUrls":[
        {"httpUrl":"http://test.local","websocketUrl":"ws://test.local/ws","appid":"app-test","carName":"c0",
         "trainingParameters":"http://test.local/tp","minParametersUrl":"http://test.local/mp"},
        {"httpUrl":"https://prod.local","websocketUrl":"wss://prod.local/ws","appid":"app-prod"}]})";
    // The JSON holds two entries, so index 0 and 1 select one each. Index 2 lies past the end and
    // must fall back to the built-in address, log the failure and still report the Formal type.
    const std::vector<EnvironmentCase> cases = {
        {0, "http://test.local", "当前UrlType:Testing", false},
        {1, "https://prod.local", "当前UrlType:Formal", false},
        {2, "https://test-api.device-service.invalid", "当前UrlType:Formal", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nowScene);
        engine::Resources::Clear();
        engine::Resources::AddText("HttpUrl", urls);
        AllState::_nowScene = c.nowScene;
        // A fresh capture for each case, so that a failure line logged by one case cannot satisfy
        // or spoil the check of another.
        engine::LogCapture log;
        ServerAPI::InitServerAPI();
        EXPECT_EQ(ServerAPI::BASE_HOME_URL, c.expectBase);
        EXPECT_TRUE(log.Contains(c.expectType));
        EXPECT_EQ(log.Contains("加载HttpUrl失败"), c.failed);
    }
    EXPECT_EQ(ApplicationData::APPID, "gs0000000000000000");   // built-in id kept for index 2
    // With no HttpUrl text at all the outcome matches the index past the end: the failure is
    // logged and the built-in addresses apply.
    engine::Resources::Clear();
    engine::LogCapture log;
    ServerAPI::InitServerAPI();
    EXPECT_TRUE(log.Contains("加载HttpUrl失败"));
    EXPECT_EQ(ServerAPI::webScocketUrl, "ws://test-api.device-service.invalid/ws");
}

TEST_F(SessionStateTest, PackagedSettingsLoadFromTheAssetsFolder) {
    engine::Resources::SetRoot(GS_SOURCE_DIR "/assets");
    AllState::_nowScene = 0;
    ServerAPI::InitServerAPI();
    ServerAPI::ErrorAudio();
    EXPECT_EQ(ServerAPI::webScocketUrl, "ws://127.0.0.1:18080/ws");
    EXPECT_EQ(AllState::_errorAudioDic.at("车身出线"), "ERR_LINE_CROSS");
}

TEST_F(SessionStateTest, ErrorAudioFirstDescriptionWinsAndFailuresKeepWhatWasRead) {
    engine::Resources::AddText("AudioDate",
                               R"({"audioErrorDate":[{"des":"熄火","key":"k1"},{"des":"熄火","key":"k2"},{"key":"k3"}]})");
    ServerAPI::ErrorAudio();
    EXPECT_EQ(AllState::_errorAudioDic.at("熄火"), "k1");
    // The third entry has no "des", so its description reads as empty and it is stored under the
    // empty key instead of being skipped.
    EXPECT_EQ(AllState::_errorAudioDic.at(""), "k3");

    // Emptied first, so that the final check shows the text without an audioErrorDate list adds
    // nothing.
    AllState::_errorAudioDic.clear();
    engine::Resources::AddText("AudioDate", R"({"audioDictonry":""})");
    engine::LogCapture log;
    ServerAPI::ErrorAudio();
    EXPECT_TRUE(log.Contains("读取Resource文件夹下 AudioDate 配置文件出错,请检查"));
    EXPECT_TRUE(AllState::_errorAudioDic.empty());
}

TEST_F(SessionStateTest, HrIsSixDigitsBelow999999) {
    for (int v : {0, 4711, 999998}) {
        // The source is replaced by a fixed number, which makes the padding predictable: 0 becomes
        // "000000" and 4711 becomes "004711".
        ServerAPI::hrSource = [v] { return v; };
        ServerAPI::SetHRStr();
        char expected[8];
        std::snprintf(expected, sizeof expected, "%06d", v);
        EXPECT_EQ(ServerAPI::HeaderParams()->Get("hr"), expected);
    }
    // Clearing the hook returns to the built-in source. The loop samples 200 draws, so it guards
    // the upper bound without proving it.
    ServerAPI::hrSource = nullptr;
    for (int i = 0; i < 200; ++i) {
        ServerAPI::SetHRStr();
        EXPECT_NE(ServerAPI::HeaderParams()->Get("hr"), "999999");
    }
}

TEST_F(SessionStateTest, SigningTextIsASettingAndTheDigestIs32HexDigits) {
    std::string code;
    // The callback has run by the time the call returns, which is why code can be read on the next
    // line without stepping frames.
    ServerAPI::GetHardWareEncryptedStringData("GET", "1", "/x", [&](const std::string& c) { code = c; });
    EXPECT_EQ(code, "placeholder value for auth codes");
    EXPECT_EQ(code.size(), 32u);
    engine::Settings::Main().Set("net.authCodeText", "another signing text of 32 chars");
    ServerAPI::GetHardWareEncryptedStringData("GET", "1", "/x", [&](const std::string& c) { code = c; });
    // Settings outlive the test, so the replacement text is removed before anything else can sign
    // with it.
    engine::Settings::Main().Remove("net.authCodeText");
    EXPECT_EQ(code, "another signing text of 32 chars");
    std::string digest = ServerAPI::GetHardWareJsonData("get", "000001", "/robot/x");
    EXPECT_EQ(digest.size(), 32u);
    // The method was passed as "get"; the stored salt data must hold it in upper case.
    EXPECT_EQ(ServerAPI::clientSaltData->method, "GET");
}

TEST_F(SessionStateTest, DateConvertIsLocalMinusEightHours) {
    // 2026-01-01 08:00:00.250 on the local calendar.
    SocketHelper::localNowMs = [] { return 1767254400250LL; };
    // Eight hours are 28,800,000 ms, and 1767254400250 minus that is 1767225600250. The 250 ms at
    // the end must survive the conversion.
    EXPECT_EQ(SocketHelper::DateConvert(), 1767225600250LL);
    SocketHelper::localNowMs = nullptr;
    // The other direction adds the eight hours: zero milliseconds is midnight UTC, which reads as
    // 8 o'clock.
    DateTime t = SocketHelper::DateConvert(0);
    EXPECT_EQ(t.Hour(), 8);
}

}  // namespace
