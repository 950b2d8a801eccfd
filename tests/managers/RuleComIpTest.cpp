/*
 * Tests how rules are read from files, texts and packaged resources, how a serial port object
 * behaves over repeated open calls, and how local and public addresses are obtained. The rule
 * tests feed JSON to one shared manager and separate the failures that log and return false or
 * empty from those that throw. The address tests compare the answer with a separate system query,
 * or point the service setting at a simulated HTTP server and step frames until the callback
 * arrives. Resources and settings outlive a single test, so the fixtures remove them on the way
 * out.
 */
#include <arpa/inet.h>
#include <ifaddrs.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <stdexcept>

#include "devicesim/Server.h"
#include "engine/app/Log.h"
#include "engine/app/Settings.h"
#include "engine/core/Resources.h"
#include "engine/http/HttpClient.h"
#include "managers/COMManager.h"
#include "managers/IPManager.h"
#include "managers/RuleManager.h"
#include "tests/managers/ManagerFixture.h"

using namespace qorvi::Manager;

class RuleManagerTest : public ManagerTest {
protected:
    // Registered texts are shared state, so they would otherwise still be found by the tests that
    // follow.
    void TearDown() override { engine::Resources::Clear(); }
};

TEST_F(RuleManagerTest, FileAndTextReading) {
    RuleManager* rules = RuleManager::Instance();
    engine::LogCapture log;
    EXPECT_FALSE(rules->InitRuleByJsonFile("/nonexistent/rules.json"));
    EXPECT_TRUE(log.Contains("配置文件不存在"));

    // The process id in the name keeps test processes running side by side from overwriting each
    // other's file.
    auto path = std::filesystem::temp_directory_path() / ("gs-rules-" + std::to_string(::getpid()) + ".json");
    // The temporary stream closes at the end of this statement, so the text is fully on disk
    // before it is read.
    std::ofstream(path) << R"({"Rules":{"a":1},"Mistakes":{"m":{"Deduct":10,"DeDuctText":"t"}}})";
    EXPECT_TRUE(rules->InitRuleByJsonFile(path.string()));
    EXPECT_TRUE(log.Contains("解析配置规则成功"));
    std::filesystem::remove(path);

    // Caught by hand because the message matters too: rfind with position 0 can only match at the
    // start, which makes it a prefix check.
    try {
        rules->InitRuleByJsonData("{not json");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("解析配置规则失败 : ", 0), 0u) << e.what();
    }
    // Valid JSON of the wrong shape, an array where an object is needed, throws just as broken
    // text does.
    EXPECT_THROW(rules->InitRuleByJsonData(R"({"Rules":[1,2]})"), std::runtime_error);
}

TEST_F(RuleManagerTest, PackagedResourcesAndMissingOnes) {
    engine::Resources::AddText("Rules/common", R"({"k2":{"Rules":{"a":2}}})");
    engine::Resources::AddText("Rules/item", R"({"StartLine":"s","Roads":["r"]})");
    engine::Resources::AddText("Rules/broken", R"({"StartLine":)");
    engine::Resources::AddText("Rules/real", R"({})");
    RuleManager* rules = RuleManager::Instance();
    EXPECT_EQ(rules->LoadCommonRules("Rules/common").at("k2").Rules.at("a"), 2);
    auto item = rules->LoadGameConfig("Rules/item");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->BoxColliders().back(), "r");
    EXPECT_TRUE(rules->LoadRealSceneConfig("Rules/real").has_value());

    // Unlike InitRuleByJsonData, these loaders turn broken or missing text into an empty result
    // and name the resource in the log.
    engine::LogCapture log;
    EXPECT_FALSE(rules->LoadGameConfig("Rules/broken").has_value());
    EXPECT_FALSE(rules->LoadGameConfig("Rules/none").has_value());
    EXPECT_TRUE(rules->LoadCommonRules("Rules/none").empty());
    EXPECT_TRUE(log.Contains("Rules/broken"));
}

TEST(COMManagerTest, OpensNothingAndReportsConnectedFromTheSecondCall) {
    engine::Log::SetStderr(false);
    COMManager com;
    EXPECT_TRUE(com.isusb);
    EXPECT_EQ(com.m_baud, 57600);
    com.m_comStr = "3";
    com.m_baudStr = "115200";
    engine::LogCapture log;
    com.OpenCOMPort();
    EXPECT_FALSE(log.Contains("连接成功"));
    EXPECT_TRUE(com.isconnect);
    EXPECT_FALSE(com.isusb);
    EXPECT_EQ(com.m_com, 3);
    EXPECT_EQ(com.m_baud, 115200);
    // The one capture spans both calls, so a count of 1 here belongs to the second call alone.
    com.OpenCOMPort();
    EXPECT_EQ(log.Count("连接成功"), 1u);

    // With no texts set, even the 57600 preset is overwritten.
    COMManager blank;
    blank.OpenCOMPort();
    EXPECT_EQ(blank.m_com, 0);
    EXPECT_EQ(blank.m_baud, 0);  // a missing text reads as 0
}

// The interfaces' addresses as the system lists them, computed independently.
static std::vector<std::string> SystemAddresses(int family) {
    ifaddrs* list = nullptr;
    std::vector<std::string> order;
    std::set<std::string> withV4;
    // On failure there is no list to free.
    if (getifaddrs(&list) != 0) return {};
    for (ifaddrs* it = list; it; it = it->ifa_next)
        if (it->ifa_addr && it->ifa_addr->sa_family == AF_INET) withV4.insert(it->ifa_name);
    // The system lists one entry per address, so a name can repeat; keeping its first position
    // preserves the interface order.
    std::vector<std::string> names;
    for (ifaddrs* it = list; it; it = it->ifa_next)
        if (std::find(names.begin(), names.end(), it->ifa_name) == names.end()) names.push_back(it->ifa_name);
    for (auto& n : names) {
        // An interface without an IPv4 address is left out even when IPv6 addresses are asked for.
        if (!withV4.contains(n)) continue;
        for (ifaddrs* it = list; it; it = it->ifa_next) {
            if (n != it->ifa_name || !it->ifa_addr || it->ifa_addr->sa_family != family) continue;
            char buf[INET6_ADDRSTRLEN];
            const void* a = family == AF_INET ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(it->ifa_addr)->sin_addr)
                                              : &reinterpret_cast<sockaddr_in6*>(it->ifa_addr)->sin6_addr;
            inet_ntop(family, a, buf, sizeof buf);
            order.push_back(buf);
        }
    }
    freeifaddrs(list);
    return order;
}

TEST(IPManagerTest, LocalAddressesPerFamilyInInterfaceOrder) {
    auto v4 = IPManager::GetLocalIP(Addressfam::IPv4);
    EXPECT_EQ(v4, SystemAddresses(AF_INET));
    EXPECT_NE(std::find(v4.begin(), v4.end(), "127.0.0.1"), v4.end());
    for (auto& a : v4) EXPECT_EQ(a.find(':'), std::string::npos) << a;

    auto v6 = IPManager::GetLocalIP(Addressfam::IPv6);
    auto expected6 = SystemAddresses(AF_INET6);
    ASSERT_EQ(v6.size(), expected6.size());
    // inet_ntop writes no zone, so "fe80::1%eth0" is cut to "fe80::1"; without a '%', find returns
    // npos and substr keeps the whole text.
    for (std::size_t i = 0; i < v6.size(); ++i) EXPECT_EQ(v6[i].substr(0, v6[i].find('%')), expected6[i]);
}

class PublicIpTest : public ManagerTest {
protected:
    void TearDown() override { engine::Settings::Main().Remove(IPManager::kPublicIpServiceUrl); }
};

TEST_F(PublicIpTest, NotConfiguredLogsAndCallsNothing) {
    engine::Settings::Main().Remove(IPManager::kPublicIpServiceUrl);
    engine::LogCapture log;
    bool called = false;
    IPManager::GetPublicIP([&](const std::string&) { called = true; });
    Frames(3);
    EXPECT_FALSE(called);
    EXPECT_TRUE(log.Contains("not configured"));
}

TEST_F(PublicIpTest, BodyOfASuccessUnchangedAndNoCallOnAnError) {
    devicesim::Server sim;
    sim.Handle("GET", "/", [](const devicesim::RecordedRequest&) { return devicesim::HttpReply::Text("203.0.113.9\n"); });
    engine::Settings::Main().Set(IPManager::kPublicIpServiceUrl, sim.HttpUrl());
    // The optional separates "not called yet" from a call with an empty body.
    std::optional<std::string> got;
    IPManager::GetPublicIP([&](const std::string& body) { got = body; });
    ASSERT_TRUE(StepUntil([&] { return got.has_value(); }));
    EXPECT_EQ(*got, "203.0.113.9\n");

    engine::Settings::Main().Set(IPManager::kPublicIpServiceUrl, sim.HttpUrl("/missing"));
    bool called = false;
    IPManager::GetPublicIP([&](const std::string&) { called = true; });
    // The count includes the first request, so 2 means the second has reached the server. Only
    // then does an in-flight count of 0 show that it finished rather than never started.
    ASSERT_TRUE(sim.WaitFor([&] { return sim.Requests().size() >= 2; }, std::chrono::seconds(5)));
    ASSERT_TRUE(StepUntil([] { return engine::HttpClient::Shared().InFlight() == 0; }));
    Frames(3);  // the completion, had there been one, has run
    EXPECT_FALSE(called);
}
