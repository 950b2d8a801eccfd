// The HTTP wrapper and the typed requests against the simulator on loopback.
#include <algorithm>
#include <fstream>
#include <memory>

#include "devicesim/Server.h"
#include "devicesim/ServiceScenario.h"
#include "engine/app/Preferences.h"
#include "net/ApplicationData.h"
#include "net/BaseServerJsonClass.h"
#include "net/HttpRquest.h"
#include "tests/net/NetFixture.h"

namespace {

using qorvi::Manager::NetworkManager;
using ServerCommon::ServerAPI;

// Reply record for the typed requests. result starts at 0, so the 3 expected further down can only
// come from a parsed reply, not from the default.
struct CountReply : BaseServerJsonClass {
    int result = 0;
    GS_RECORD(CountReply, "CountReply", code, msg, result)
};

class HttpLayerTest : public NetTest {
protected:
    // The server is built from the loaded scenario, and its address can be read only once it
    // exists, so BASE_HOME_URL is set last. The NetTest constructor has already run by then and
    // left a clean session.
    HttpLayerTest() {
        service = devicesim::ServiceScenario::Load(GS_SOURCE_DIR "/devicesim/scenarios/one-area.json");
        sim = std::make_unique<devicesim::Server>(service);
        ServerAPI::BASE_HOME_URL = sim->HttpUrl();
    }
    // Drops the server before ~NetTest resets the session. The loop, a member of the base, is
    // destroyed after both.
    ~HttpLayerTest() override { sim.reset(); }

    // Walks the whole record and lets later matches overwrite earlier ones, so the newest request
    // to the path wins. A path that was not requested gives a default RecordedRequest instead of
    // an error, and the caller's expectations have to catch that.
    devicesim::RecordedRequest Last(const std::string& path) {
        devicesim::RecordedRequest last;
        for (auto& r : sim->Requests())
            if (r.path == path) last = r;
        return last;
    }

    std::shared_ptr<devicesim::ServiceScenario> service;
    std::unique_ptr<devicesim::Server> sim;
};

TEST_F(HttpLayerTest, TypedRequestsSendTheHeaderTableInOrderAndSignEachRequest) {
    ServerAPI::ApplySettings();
    // Set again after ApplySettings, so that the requests go to the simulator whatever the
    // settings put there.
    ServerAPI::BASE_HOME_URL = sim->HttpUrl();
    std::vector<std::string> hrs;
    // Two rounds, because each request must carry its own hr header. The values are gathered here
    // and checked at the end.
    for (int round = 0; round < 2; ++round) {
        std::optional<CountReply> reply;
        // Kept apart from reply: the wait ends once the request completes, even without a parsed
        // record, and the assertion on reply then names that failure instead of a timeout.
        bool answered = false;
        ServerAPI::HttpReq<CountReply>(
            ServerAPI::Get_Car_Num, TextTable{{"jxId", "school-0001"}},
            [&](const std::optional<CountReply>& r) { reply = r; }, std::nullopt, [&](bool) { answered = true; }, 10);
        ASSERT_TRUE(StepUntil([&] { return answered; }));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->result, 3);
        hrs.push_back(Last(ServerAPI::Get_Car_Num).Header("hr").value_or(""));
    }
    auto request = Last(ServerAPI::Get_Car_Num);
    EXPECT_EQ(request.query, "jxId=school-0001");
    const std::vector<std::string> order = {"Accept", "Content-Type", "hos", "hosver", "hdeviceid", "himei", "happver",
                                            "htime", "net", "hlon", "hlat", "appid", "happid", "hproductid", "hr",
                                            "authCode"};
    // Headers outside the table, such as those an HTTP client adds itself, are skipped, and the
    // rest keep the order in which they were sent. Comparing the whole list catches a missing
    // name, a swapped pair and a name sent twice.
    std::vector<std::string> seen;
    for (const auto& [name, value] : request.headers)
        if (std::find(order.begin(), order.end(), name) != order.end()) seen.push_back(name);
    EXPECT_EQ(seen, order);
    EXPECT_EQ(request.Header("hos"), "Windows");
    EXPECT_EQ(request.Header("hproductid"), "00");
    // The identifier that the NetTest constructor gave to SystemInfo.
    EXPECT_EQ(request.Header("hdeviceid"), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(request.Header("appid"), ServerAPI::HeaderParams()->Get("appid"));
    EXPECT_EQ(request.Header("authCode"), "placeholder value for auth codes");
    // Only the shape of each value is checked, and the two rounds are not compared with each
    // other.
    for (const auto& hr : hrs) {
        // The length check must come first: a missing header was stored as an empty string, and
        // all_of holds for an empty range.
        ASSERT_EQ(hr.size(), 6u);
        EXPECT_TRUE(std::all_of(hr.begin(), hr.end(), ::isdigit));
    }
    EXPECT_EQ(NetworkManager::AdditionHeadersDict, ServerAPI::HeaderParams());   // shared, merged into itself
}

// params is optional because no table and an empty table give different URLs: "u" for none, "u?"
// for an empty one.
struct QueryCase {
    std::optional<TextTable> params;
    std::string expected;
};

// The order matters for a value such as "x& ": its trailing ampersand and space are dropped,
// giving b=x. Encoded first, they would already be %26%20 and no longer be found by the trim. The
// ampersand inside "a&b=c" is not at the end, so it stays and becomes %26.
TEST(HttpQueryRule, TrimsThenEncodes) {
    const std::vector<QueryCase> cases = {
        {TextTable{{"a", "1"}, {"b", "x "}}, "u?a=1&b=x"},
        {TextTable{}, "u?"},
        {std::nullopt, "u"},
        {TextTable{{"deviceId", "DEV-001_a.b~"}}, "u?deviceId=DEV-001_a.b~"},
        {TextTable{{"name", "张 三"}, {"q", "a&b=c"}}, "u?name=%E5%BC%A0%20%E4%B8%89&q=a%26b%3Dc"},
        {TextTable{{"a", "1"}, {"b", "x& "}}, "u?a=1&b=x"},
    };
    for (const auto& c : cases) EXPECT_EQ(HttpRquest::BuildGetUrl("u", c.params), c.expected);
    // NetworkQuery brings its own question mark, and a key with an empty value keeps its equals
    // sign.
    EXPECT_EQ(qorvi::Manager::NetworkQuery(TextTable{{"a", "1 2"}, {"b", ""}}), "?a=1%202&b=");
}

TEST_F(HttpLayerTest, GetSendsTheQueryAndOnlyTheCallersHeaders) {
    // Optional, so that an empty reply text would still end the wait.
    std::optional<std::string> text;
    HttpRquest::Instance().NewHttpGet(sim->HttpUrl(ServerAPI::Get_Car_Num), TextTable{{"jxId", "s 1 "}},
                                      [&](const std::string& t) { text = t; },
                                      TextTable{{"Content-Type", "application/json"}});
    ASSERT_TRUE(StepUntil([&] { return text.has_value(); }));
    auto r = Last(ServerAPI::Get_Car_Num);
    // "s 1 " loses its last space to the trim, while the inner one becomes %20.
    EXPECT_EQ(r.query, "jxId=s%201");
    EXPECT_EQ(r.Header("Content-Type"), "application/json");
    // The header table of the typed requests must not leak into a plain get, and hdeviceid stands
    // in for it here.
    EXPECT_FALSE(r.Header("hdeviceid").has_value());
}

TEST_F(HttpLayerTest, FormPostGetsTheScenarioJson) {
    // The outer optional tells whether the callback ran, the inner one whether it brought a text.
    // A callback with none still fills the outer one, so a failed request ends the wait and is
    // reported by the second assertion.
    std::optional<std::optional<std::string>> got;
    HttpRquest::Instance().NewHttpPose2(sim->HttpUrl(ServerAPI::GET_StudentBaseInfo),
                                        TextTable{{"deviceId", "DEV001"}, {"userId", "U 1"}},
                                        [&](const std::optional<std::string>& t) { got = t; });
    ASSERT_TRUE(StepUntil([&] { return got.has_value(); }));
    ASSERT_TRUE(got->has_value());
    EXPECT_NE((*got)->find("\"userId\":\"U001\""), std::string::npos);
    auto r = Last(ServerAPI::GET_StudentBaseInfo);
    EXPECT_EQ(r.method, "POST");
    // The space in "U 1" must arrive as %20, not as the plus sign that form encoding also knows.
    EXPECT_EQ(r.body, "deviceId=DEV001&userId=U%201");
    // Searched for rather than compared, so a charset after the type is accepted. A missing header
    // becomes an empty string and fails the expectation.
    EXPECT_NE(r.Header("Content-Type").value_or("").find("application/x-www-form-urlencoded"), std::string::npos);
}

TEST_F(HttpLayerTest, NonOkRepliesCallBackWithNoneAnd204CountsOnlyForTheRequestObject) {
    // One route answers both clients with 204, so any difference between their results comes from
    // how each reads the status: NewHttpPose hands over none, the manager reports ok.
    sim->Handle("POST", "/empty", [](const auto&) { devicesim::HttpReply r;
        r.status = 204;
        return r; });
    std::optional<std::optional<std::string>> got;
    HttpRquest::Instance().NewHttpPose(sim->HttpUrl("/empty"), std::string("{}"),
                                       [&](const std::optional<std::string>& t) { got = t; });
    std::optional<bool> managerOk;
    NetworkManager::Create(sim->HttpUrl())->SendRawData("/empty", "{}", [&](NetworkManager&, bool ok, const std::string&) {
        managerOk = ok;
    });
    ASSERT_TRUE(StepUntil([&] { return got.has_value() && managerOk.has_value(); }));
    EXPECT_FALSE(got->has_value());
    EXPECT_TRUE(*managerOk);
}

TEST_F(HttpLayerTest, ATimeOutIsAFailure) {
    sim->Handle("GET", "/slow", [](const auto&) {
        auto r = devicesim::HttpReply::Json("{}");
        // Three seconds is well past the 0.3 given to SetTimeOut but inside the five seconds
        // StepUntil allows. A request that ignored its limit would therefore come back as ok and
        // fail below, not just run out the wait.
        r.delay = std::chrono::milliseconds(3000);
        return r;
    });
    std::optional<std::pair<bool, std::string>> got;
    NetworkManager::Create(sim->HttpUrl())->SetTimeOut(0.3)->Send(
        NetworkManager::KHttpMethodGet, "/slow", std::nullopt,
        [&](NetworkManager&, bool ok, const std::string& text) { got = {ok, text}; });
    ASSERT_TRUE(StepUntil([&] { return got.has_value(); }));
    EXPECT_FALSE(got->first);
    EXPECT_EQ(got->second, "Timed Out!");
}

TEST_F(HttpLayerTest, AbortReportsOnceAndNothingElseArrives) {
    sim->Handle("GET", "/slow", [](const auto&) {
        auto r = devicesim::HttpReply::Json("{}");
        r.delay = std::chrono::milliseconds(500);
        return r;
    });
    int calls = 0;
    std::string text;
    auto manager = NetworkManager::Create(sim->HttpUrl());
    manager->Send(NetworkManager::KHttpMethodGet, "/slow", std::nullopt, [&](NetworkManager&, bool ok, const std::string& t) {
        ++calls;
        EXPECT_FALSE(ok);
        text = t;
    });
    // Cancel has to hit a request that the server already holds, so wait until it is recorded
    // there. Otherwise the test might only cancel something not yet sent.
    ASSERT_TRUE(StepUntil([&] { return sim->RequestCount() > 0; }));
    manager->Cancel();
    // The condition cannot hold, so this runs the full 800 ms and its result is ignored. The reply
    // is due after 500 ms, so a late second callback would land in this time and raise calls to 2.
    StepUntil([] { return false; }, 0.01f, std::chrono::milliseconds(800));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(text, "Aborted");
}

TEST_F(HttpLayerTest, TypedPostWithCompletionKeepsConnectState) {
    sim->Handle("POST", "/count", [](const auto&) { return devicesim::HttpReply::Json(R"({"code":0,"msg":"OK","result":3})"); });
    sim->Handle("POST", "/notjson", [](const auto&) { return devicesim::HttpReply::Text("<html>"); });
    sim->Handle("POST", "/fail", [](const auto&) { return devicesim::HttpReply::Json("{}", 500); });
    // Counts completions over all three requests, so each wait below looks for the next number.
    int actions = 0;
    bool called = false;
    AllState::ConnectState = 0;
    HttpRquest::Instance().HttpPost<CountReply>(
        sim->HttpUrl("/count"), std::string("{}"), [&](const CountReply&, const auto&, const auto&) { called = true; },
        [&] { ++actions; });
    // The completion action ends the wait, and the reply callback must have run by then, which the
    // next check relies on.
    ASSERT_TRUE(StepUntil([&] { return actions == 1; }));
    EXPECT_TRUE(called);
    EXPECT_EQ(AllState::ConnectState, 1);

    engine::LogCapture log;
    // No reply callback is given here. A body that does not parse is logged with its text, the
    // completion action still runs, and ConnectState stays 1 because the server did answer.
    HttpRquest::Instance().HttpPost<CountReply>(sim->HttpUrl("/notjson"), std::string("{}"), {}, [&] { ++actions; });
    ASSERT_TRUE(StepUntil([&] { return actions == 2; }));
    EXPECT_TRUE(log.Contains("解析失败：<html>"));
    EXPECT_EQ(AllState::ConnectState, 1);

    // A 500 also runs the completion action, but moves ConnectState from 1 to 2.
    HttpRquest::Instance().HttpPost<CountReply>(sim->HttpUrl("/fail"), std::string("{}"), {}, [&] { ++actions; });
    ASSERT_TRUE(StepUntil([&] { return actions == 3; }));
    EXPECT_EQ(AllState::ConnectState, 2);
}

TEST_F(HttpLayerTest, AForcedDownloadReplacesTheOldFile) {
    sim->Handle("GET", "/file.bin", [](const auto&) { return devicesim::HttpReply::Text("new"); });
    auto path = (std::filesystem::temp_directory_path() / "gs-net-download.bin").string();
    // The temporary stream closes the file at the end of this statement, before the download opens
    // it. The old text is longer on purpose: written over without truncation, the file would read
    // "new content that is longer".
    std::ofstream(path) << "old content that is longer";
    std::optional<bool> ok;
    NetworkManager::Create(sim->HttpUrl())->DownloadFile(
        "/file.bin", path, {}, [&](NetworkManager&, bool success, int, const std::string&) { ok = success; }, true);
    ASSERT_TRUE(StepUntil([&] { return ok.has_value(); }));
    EXPECT_TRUE(*ok);
    std::ifstream in(path);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content, "new");

    std::size_t before = sim->RequestCount();
    std::optional<int> code;
    NetworkManager::Create(sim->HttpUrl())->DownloadFile(
        "/file.bin", path, {}, [&](NetworkManager&, bool, int c, const std::string&) { code = c; }, false);
    EXPECT_EQ(code, 200);   // existing final path: reported at once, nothing sent
    EXPECT_EQ(sim->RequestCount(), before);
    std::filesystem::remove(path);
}

TEST_F(HttpLayerTest, ContentSizeIsReadAs64Bits) {
    sim->Handle("HEAD", "/big", [](const auto&) {
        devicesim::HttpReply r;
        // Above the 32-bit limit of 4294967295. Cut to 32 bits, the size would come out as
        // 705032704.
        r.contentLength = 5000000000ULL;
        return r;
    });
    std::optional<std::string> size;
    NetworkManager::Create(sim->HttpUrl())->RequestContentSize("/big", [&](NetworkManager&, bool, const std::string& t) {
        size = t;
    });
    ASSERT_TRUE(StepUntil([&] { return size.has_value(); }));
    EXPECT_EQ(*size, "5000000000");
}

TEST_F(HttpLayerTest, HttpDnsPinsTheAddressWithoutTouchingTheUrl) {
    // Only this one host gets an address. Names under .test are reserved and not in public DNS, so
    // the request can reach the simulator only through this lookup.
    NetworkManager::httpDnsLookup = [](const std::string& host) -> std::optional<std::string> {
        return host == "device-service.test" ? std::optional<std::string>("127.0.0.1") : std::nullopt;
    };
    engine::Preferences::SetInt("BUSEHTTPDNS", 1);
    std::optional<bool> ok;
    std::string base = "http://device-service.test:" + std::to_string(sim->Port());
    auto manager = NetworkManager::Create(base);
    manager->Send(NetworkManager::KHttpMethodGet, ServerAPI::Get_Car_Num, std::nullopt,
                  [&](NetworkManager&, bool success, const std::string&) { ok = success; });
    ASSERT_TRUE(StepUntil([&] { return ok.has_value(); }));
    // The preference and the lookup function outlive this test, so both are put back as soon as
    // the reply is in.
    engine::Preferences::SetInt("BUSEHTTPDNS", 0);
    NetworkManager::httpDnsLookup = nullptr;
    EXPECT_TRUE(*ok);
    EXPECT_EQ(manager->Url(), base + ServerAPI::Get_Car_Num);
    // The Host header keeps the name and port from the URL. Only the address the socket connects
    // to is replaced, so a server that picks sites by name still sees the right one.
    EXPECT_EQ(Last(ServerAPI::Get_Car_Num).Header("Host"), "device-service.test:" + std::to_string(sim->Port()));
}

}  // namespace
