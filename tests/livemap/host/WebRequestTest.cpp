/*
 * Exercises WebRequest against simulated servers: a request goes out through an HttpClient, the
 * test pumps until a condition holds, and the outcome is read from AllState, the component's lists
 * or the fetch result. The base fixture redirects the service address to a plain HTTP server, and
 * a derived fixture adds a TLS server for content delivery. Where only reply handling matters, the
 * handlers are called directly with JSON text. Settings, AllState and the client pointer are
 * shared by the whole process, so the fixture resets those it relies on around each test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "devicesim/Pump.h"
#include "devicesim/Server.h"
#include "devicesim/TestCertificates.h"
#include "engine/app/Log.h"
#include "engine/app/Settings.h"
#include "engine/core/SceneObject.h"
#include "engine/http/HttpClient.h"
#include "livemap/WebRequest.h"
#include "net/AllState.h"
#include "net/HttpRquest.h"
#include "net/ServerAPI.h"

namespace {

using namespace std::chrono_literals;
using ServerCommon::ServerAPI;

class WebRequestTest : public testing::Test {
protected:
    WebRequestTest() {
        engine::Log::SetStderr(false);
        // The static pointer refers to a fixture member, so it is valid only while the fixture
        // lives; the destructor clears it before the members are destroyed.
        HttpRquest::client = &client;
        savedBase = ServerAPI::BASE_HOME_TEST;
        ServerAPI::BASE_HOME_TEST = sim.HttpUrl();
        AllState::modelsConfig.clear();
        AllState::isCam = false;
        web = engine::SceneObject::Create("WebRequest")->AddComponent<WebRequest>();
    }
    ~WebRequestTest() override {
        HttpRquest::client = nullptr;
        ServerAPI::BASE_HOME_TEST = savedBase;
        auto& s = engine::Settings::Main();
        // Settings outlive the fixture. A CA file left behind, for example, would let the
        // untrusted certificate test connect successfully.
        for (const char* k : {WebRequest::kContentDeliveryBaseSetting, WebRequest::kContentDeliveryCaFileSetting,
                              WebRequest::kContentDeliveryTimeoutSetting})
            s.Remove(k);
        AllState::modelsConfig.clear();
        AllState::isCam = false;
    }
    void Reply(const std::string& path, const std::string& json) {
        sim.Handle("GET", path, [json](const devicesim::RecordedRequest&) { return devicesim::HttpReply::Json(json); });
    }
    bool WaitRequests(std::size_t n) {
        return devicesim::PumpUntil([&] { return sim.Requests().size() >= n; }, 3s);
    }
    // Gives a request that should not exist time to show up before a test asserts that none
    // arrived.
    void Settle() { devicesim::PumpFor(100ms); }

    devicesim::Server sim;
    engine::HttpClient client;
    std::string savedBase;
    WebRequest* web = nullptr;
    engine::LogCapture log;
};

// The school id holds a space and an ampersand to prove escaping: unescaped, the & would split the
// query into two parameters.
TEST_F(WebRequestTest, SiteConfigurationRequestAndReply) {
    AllState::_schoolId = "S 1&x";
    // The flag is padded and capitalised on purpose, and the second list item carries only areaId;
    // both must still be accepted.
    Reply("/robot/screen/multi/site/config/get", R"({"code":0,"result":{"id":"c1","camModeFlag":" True ",
        "infoItemVoList":[{"state":true,"areaName":"A","sceneName":"K2","areaId":"7","modelName":"m","rotX":30,
        "rotY":45,"minDis":5,"maxDis":80,"moveX":100,"moveY":60,"gpsPosX":30.5,"gpsPosY":114.25},{"areaId":"8"}]}})");
    web->GetScreenJson();
    ASSERT_TRUE(devicesim::PumpUntil([] { return !AllState::modelsConfig.empty(); }, 3s));
    auto requests = sim.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].query, "jxId=S%201%26x");
    EXPECT_EQ(requests[0].Header("Content-Type"), std::optional<std::string>("application/form-data"));
    EXPECT_TRUE(AllState::isCam);
    ASSERT_EQ(AllState::modelsConfig.size(), 2u);
    const InfoItemVoListItem& a = AllState::modelsConfig[0];
    EXPECT_TRUE(a.state);
    EXPECT_EQ(a.areaId, "7");
    EXPECT_FLOAT_EQ(a.maxDis, 80);
    EXPECT_DOUBLE_EQ(a.gpsPosY, 114.25);
    EXPECT_TRUE(log.Contains("获取场景配置：{"));
}

// Walks the handler through three replies in sequence, each starting from the state the previous
// one left, so the order of the calls matters.
TEST_F(WebRequestTest, SiteConfigurationWithAnotherCodeOrABadFlag) {
    AllState::isCam = true;
    WebRequest::OnScreenJson(R"({"code":1,"result":{"camModeFlag":"false","infoItemVoList":[{"areaId":"1"}]}})");
    EXPECT_TRUE(AllState::isCam);
    EXPECT_TRUE(AllState::modelsConfig.empty());
    // The code arrives as the text "0" and still counts as success. The unreadable flag leaves
    // isCam alone without blocking the list, which gains its one item.
    WebRequest::OnScreenJson(R"({"code":"0","result":{"camModeFlag":"maybe","infoItemVoList":[{"areaId":"1"}]}})");
    EXPECT_TRUE(AllState::isCam);  // not a boolean text
    EXPECT_EQ(AllState::modelsConfig.size(), 1u);
    WebRequest::OnScreenJson(R"({"code":0,"result":{"camModeFlag":"FALSE"}})");
    EXPECT_FALSE(AllState::isCam);
    EXPECT_TRUE(AllState::modelsConfig.empty());  // a missing list counts as empty
}

TEST_F(WebRequestTest, CoachDevicesReplaceTheListAndAnEmptyListEmptiesIt) {
    AllState::_coachID = "C/9";
    Reply("/robot/getCoachBelongDeviceIds", R"({"code":0,"result":["D1","D2"]})");
    web->GetCoachBelongDeviceIds();
    ASSERT_TRUE(devicesim::PumpUntil([&] { return web->CoachDeviceIDList.size() == 2; }, 3s));
    EXPECT_EQ(sim.Requests()[0].query, "coachId=C%2F9");
    EXPECT_EQ(sim.Requests()[0].Header("Content-Type"), std::optional<std::string>("application/form-data"));
    // An empty result clears the list only when the code is 0. With code 2 the two ids from the
    // earlier reply survive.
    web->OnCoachBelongDeviceIds(R"({"code":2,"result":[]})");
    EXPECT_EQ(web->CoachDeviceIDList.size(), 2u);
    web->OnCoachBelongDeviceIds(R"({"code":0,"result":[]})");
    EXPECT_TRUE(web->CoachDeviceIDList.empty());
}

// The quote in the user id would break a body built by plain concatenation, so parsing it back
// proves the escaping.
TEST_F(WebRequestTest, ErrorImagesBodyIsWrittenAsJsonAndTheActionRunsEveryTime) {
    sim.Handle("POST", "/robot/errorCorrection/getAllErrorCorrectionImages", [](const devicesim::RecordedRequest&) {
        return devicesim::HttpReply::Json(R"({"code":0,"msg":"","result":[{"jxId":1,"userId":2,"imageUrl":"u"}]})");
    });
    int done = 0;
    web->GetAllErrorCorrectionImages("u\"1", "K&2", [&] { ++done; });
    ASSERT_TRUE(devicesim::PumpUntil([&] { return done == 1; }, 3s));
    auto r = sim.Requests().at(0);
    EXPECT_EQ(nlohmann::json::parse(r.body), (nlohmann::json{{"userId", "u\"1"}, {"courseKeyType", "K&2"}}));
    // Comparing parsed objects ignores key order, so the order is checked on the raw text: after
    // the opening brace and quote, the name starts at index 2.
    EXPECT_EQ(r.body.find("userId"), 2u);  // userId first
    EXPECT_EQ(r.Header("Content-Type"), std::optional<std::string>("application/json"));
    ASSERT_EQ(web->errorImageList.size(), 1u);
    EXPECT_EQ(web->errorImageList[0].imageUrl, "u");

    sim.Handle("POST", "/robot/errorCorrection/getAllErrorCorrectionImages", [](const devicesim::RecordedRequest&) {
        return devicesim::HttpReply::Json("{}", 500);
    });
    // The action must run on the 500 reply too, taking done from 1 to 2, so a caller waiting on it
    // is not left hanging.
    web->GetAllErrorCorrectionImages("u", "K", [&] { ++done; });
    ASSERT_TRUE(devicesim::PumpUntil([&] { return done == 2; }, 3s));
    EXPECT_EQ(web->errorImageList.size(), 1u);  // kept after a failure
}

// A refused fetch still completes its operation, so callers can wait on it like any other and then
// read the error.
TEST_F(WebRequestTest, ContentDeliveryRefusesABaseThatIsNotHttps) {
    engine::Settings::Main().Set(WebRequest::kContentDeliveryBaseSetting, sim.HttpUrl());
    auto fetch = WebRequest::FetchContentDeliveryFile(WebRequest::kWhitelistPath);
    ASSERT_TRUE(devicesim::PumpUntil([&] { return fetch->op->IsDone(); }, 3s));
    EXPECT_FALSE(fetch->result.ok);
    // rfind with position 0 matches only at the start, which makes this a prefix test.
    EXPECT_EQ(fetch->result.error.rfind("scheme:", 0), 0u);
    Settle();
    EXPECT_TRUE(sim.Requests().empty());
}

class ContentDeliveryTest : public WebRequestTest {
protected:
    ContentDeliveryTest() {
        // The handler reads delay when a request arrives, so a test can set it after construction
        // as long as it does so before fetching.
        cdn.Handle("GET", WebRequest::kWhitelistPath, [this](const devicesim::RecordedRequest&) {
            devicesim::HttpReply reply = devicesim::HttpReply::Json(
                R"({"Whitelist":[{"whitIid":1001}],"Jxlist":[{"jxId":5,"coachId":6}],"InUse":{"jxId":77,"coachId":8888}})");
            reply.delay = delay;
            return reply;
        });
        // HttpUrl must give an https address here, since other schemes are refused. The trailing
        // slash checks that joining base and path still requests exactly kWhitelistPath.
        engine::Settings::Main().Set(WebRequest::kContentDeliveryBaseSetting, cdn.HttpUrl() + "/");
    }
    // Returns nullopt when the operation never finished within 5 s, which keeps a hang distinct
    // from a fetch that completed with an error.
    std::optional<engine::HttpResult> Fetch() {
        auto fetch = WebRequest::FetchContentDeliveryFile(WebRequest::kWhitelistPath);
        devicesim::PumpUntil([&] { return fetch->op->IsDone(); }, 5s);
        if (!fetch->op->IsDone()) return std::nullopt;
        return fetch->result;
    }
    devicesim::Server cdn{TlsOptions()};
    static devicesim::ServerOptions TlsOptions() {
        devicesim::ServerOptions o;
        o.tls = true;
        return o;
    }
    std::chrono::milliseconds delay{0};
};

TEST_F(ContentDeliveryTest, WhitelistComesOverVerifiedTlsWithACacheBustingDate) {
    engine::Settings::Main().Set(WebRequest::kContentDeliveryCaFileSetting, devicesim::TestCertificates::Get().caFile);
    auto got = Fetch();
    ASSERT_TRUE(got && got->ok) << (got ? got->error : "no completion");
    auto r = cdn.Requests().at(0);
    EXPECT_EQ(r.path, WebRequest::kWhitelistPath);
    EXPECT_FALSE(r.query.empty());
    EXPECT_EQ(r.query.find(' '), std::string::npos);  // the date is percent-encoded
    std::optional<WhitelistData> list = WebRequest::ReadWhitelist(got->body);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->Whitelist.size(), 1u);
    EXPECT_EQ(list->Whitelist[0].whitIid, 1001);
    EXPECT_EQ(list->InUse.coachId, 8888);
    EXPECT_EQ(list->InUse.jxId, 77);
    EXPECT_FALSE(WebRequest::ReadWhitelist("<html>"));
}

// No CA file is set, so the test certificate has no trusted issuer. The fetch must end without any
// HTTP response having been received.
TEST_F(ContentDeliveryTest, AnUntrustedCertificateFails) {
    auto got = Fetch();
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->ok);
    EXPECT_FALSE(got->responded);
}

TEST_F(ContentDeliveryTest, TheTimeOutSettingEndsASlowFetch) {
    engine::Settings::Main().Set(WebRequest::kContentDeliveryCaFileSetting, devicesim::TestCertificates::Get().caFile);
    engine::Settings::Main().Set(WebRequest::kContentDeliveryTimeoutSetting, "0.3");
    // The reply is held back well past the 0.3 limit but within the 5 s wait in Fetch, so an
    // ignored setting would show up as a successful fetch, not as a missing completion.
    delay = 2000ms;
    auto got = Fetch();
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->ok);
    EXPECT_EQ(got->error.rfind("timeout", 0), 0u) << got->error;
}

}  // namespace
