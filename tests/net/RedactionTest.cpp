// The one log filter: secret members and secret settings never reach a line.
#include <memory>

#include "devicesim/Server.h"
#include "devicesim/ServiceScenario.h"
#include "net/BaseServerJsonClass.h"
#include "net/HttpRquest.h"
#include "net/LogRedaction.h"
#include "net/RobotInitCommand.h"
#include "tests/net/NetFixture.h"

namespace {

using ServerCommon::ServerAPI;

// A log text and the exact line expected from the filter, so text around the secret is checked as
// well.
struct RedactCase {
    std::string in;
    std::string out;
};

TEST(LogRedaction, RemovesSecretValuesWhereverTheyAppear) {
    // The escaped quote in the first value must not end it early, or the rest of the password
    // would stay in the line. A number is replaced without adding quotes, null is left alone, and
    // "passwordless" shows that a secret name inside a longer word does not count. Escaped JSON
    // within a text and URL queries are covered too.
    const std::vector<RedactCase> cases = {
        {R"({"ip":"1.2.3.4","ipPassword":"s3cr\"et","port":"554"})", R"({"ip":"1.2.3.4","ipPassword":"***","port":"554"})"},
        {R"({"password": "abc", "user":"u"})", R"({"password": "***", "user":"u"})"},
        {R"({"video_ip":{"SYSTEM_PASSWORD":"vp"}})", R"({"video_ip":{"SYSTEM_PASSWORD":"***"}})"},
        {R"({"hr":"001122","authCode":"xyz"})", R"({"hr":"001122","authCode":"***"})"},
        {R"(response:{\"password\":\"inner\"})", R"(response:{\"password\":\"***\"})"},
        {"http://h/x?authCode=abc&id=1", "http://h/x?authCode=***&id=1"},
        {R"({"code":0,"password":12345})", R"({"code":0,"password":***})"},
        {"no secrets here: passwordless", "no secrets here: passwordless"},
        {R"({"password":null})", R"({"password":null})"},
    };
    for (const auto& c : cases) EXPECT_EQ(LogRedaction::Redact(c.in), c.out) << c.in;
}

TEST(LogRedaction, SecretSettingsAreMasked) {
    auto& s = engine::Settings::Main();
    s.Set("net.serviceKey", "svc-KEY-4242");
    s.MarkSecret("net.serviceKey");
    // Here the match is on the value of the marked setting, wherever it stands in the line.
    EXPECT_EQ(LogRedaction::Redact("GET http://h/?key=svc-KEY-4242 ok"), "GET http://h/?key=*** ok");
    // The settings are shared by the whole process, so the entry must not stay for later tests.
    s.Remove("net.serviceKey");
}

class SecretRunTest : public NetTest {};

// Sends secrets through the socket and three kinds of HTTP request in one run, then searches
// everything that was logged.
TEST_F(SecretRunTest, NoSecretReachesAnyLineOfARunThatCarriedThem) {
    auto& settings = engine::Settings::Main();
    settings.Set("net.serviceKey", "svc-KEY-4242");
    settings.MarkSecret("net.serviceKey");
    auto service = devicesim::ServiceScenario::Load(GS_SOURCE_DIR "/devicesim/scenarios/one-area.json");
    devicesim::Server sim(service);
    // Opened before the first component starts, so lines from start-up are searched as well.
    engine::LogCapture log;

    AddMap();
    engine::Resources::SetRoot(GS_SOURCE_DIR "/assets");
    engine::SceneObject::Create("AppLaunch")->AddComponent<RobotInitCommand>();
    loop.Step(0.001f);
    // Set after the first frame, so that the simulator's address stands even if start-up code
    // writes this URL.
    ServerAPI::BASE_HOME_URL = sim.HttpUrl();
    AsyncWebClient::Instance()->ConnectAsync(sim.WsUrl());
    // Three students on the page mean that the socket messages have been handled, so their log
    // lines are part of the search.
    ASSERT_TRUE(StepUntil([] { return AllState::StudentPage.Count() == 3; }));

    bool camera = false, config = false, typed = false;
    // The key travels in the body here and in the query string of the next request, so both places
    // are tried.
    HttpRquest::Instance().HttpPost2(sim.HttpUrl("/robot/camera-config"), R"({"key":"svc-KEY-4242"})",
                                     [&](const std::string&, const auto&, const auto&) { camera = true; });
    HttpRquest::Instance().NewHttpGet(sim.HttpUrl(ServerAPI::GET_DEVICE_CONFIG), TextTable{{"key", "svc-KEY-4242"}},
                                      [&](const std::string&) { config = true; });
    ServerAPI::HttpParseDistribute<BaseServerJsonClass>(
        ServerAPI::Get_Car_Num, std::nullopt, [&](const auto&, HttpErrorNotify) { typed = true; });
    // The replies may come in any order, so the wait needs all three flags.
    ASSERT_TRUE(StepUntil([&] { return camera && config && typed; }));
    AsyncWebClient::Instance()->Close();

    // These three lines prove that the interesting paths did log. Without them an empty log would
    // pass the search for secrets.
    EXPECT_TRUE(log.Contains("学员="));
    EXPECT_TRUE(log.Contains("response:"));
    EXPECT_TRUE(log.Contains("http get pincode:"));
    for (const char* secret : {"cam-pass-00", "video-secret", "placeholder value for auth codes", "svc-KEY-4242"})
        EXPECT_FALSE(log.Contains(secret)) << secret << "\n" << log.All();
    settings.Remove("net.serviceKey");
}

}  // namespace
