// HTTP-DNS against loopback resolvers: reply parsing, the query budget, the
// fastest-ping choice, pings over a socket, and a pinned address used while
// the URL keeps its host name.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "devicesim/HttpDnsStub.h"
#include "devicesim/Server.h"
#include "devicesim/TestCertificates.h"
#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/app/Preferences.h"
#include "engine/app/Settings.h"
#include "engine/core/Loop.h"
#include "net/HttpDnsUtil.h"
#include "net/LogTracker.h"
#include "net/NetworkManager.h"
#include "net/PingUtil.h"

namespace {

using qorvi::Util::HttpDnsUtil;
using qorvi::Util::NetworkReachability;
using qorvi::Util::PingUtil;
using qorvi::Util::Reachability;

// Exercises address lookup over HTTP, from the query to the request that uses the result.
// HttpDnsUtil asks one of two loopback resolvers, parses the reply, caches an address and lets
// ping times replace it with a faster one; NetworkManager then connects to that address. Replies
// and pings arrive through the frame loop, so tests step it until a result shows. Most tests use
// the fixture's own HttpDnsUtil, while the pinned-address test needs the shared instance.
// Settings, preferences and the reachability provider are global, so the destructor puts them
// back.
class Dns : public testing::Test {
protected:
    Dns() {
        engine::Log::SetStderr(false);
        // The process id keeps test processes that run at the same time out of each other's
        // preferences file.
        dir = std::filesystem::temp_directory_path() / ("gs-dns-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        engine::Application::SetPersistentDataPath(dir.string());
        engine::Preferences::UseFile((dir / "preferences.json").string());
        // Makes the ping a TCP connection, so a simulator port can answer it.
        engine::Settings::Main().Set("ping.mode", "tcp");
        dns.client = &client;
        // The order matters: the first query goes to the first entry, and later ones alternate.
        dns.dnsUrlList = {a.QueryPrefix(), b.QueryPrefix()};
    }
    ~Dns() override {
        // The provider, settings and preference would otherwise carry over into the next test,
        // where a leftover NotReachable would stop its queries.
        Reachability::SetProvider(nullptr);
        engine::Settings::Main().Remove("ping.mode");
        engine::Settings::Main().Remove("ping.probePort");
        engine::Preferences::DeleteKey("BUSEHTTPDNS");
        engine::Application::Reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    bool StepUntil(const std::function<bool()>& done) { return loop.StepUntilReal(done, 1.0f / 30.0f, 8.0); }

    std::filesystem::path dir;
    engine::Loop loop{engine::ManualClock{}};
    devicesim::HttpDnsStub a;
    devicesim::HttpDnsStub b;
    // Declared before dns, which holds a pointer to it. Members are destroyed in reverse order, so
    // the client outlives its user.
    engine::HttpClient client;
    HttpDnsUtil dns;
};

// A resolver's raw reply and the addresses that must be left after parsing, in the order they were
// given.
struct ReplyCase {
    const char* reply;
    std::vector<std::string> addresses;
};

class Reply : public testing::TestWithParam<ReplyCase> {};

TEST_P(Reply, KeepsOnlyAddressLiterals) { EXPECT_EQ(HttpDnsUtil::ParseReply(GetParam().reply), GetParam().addresses); }

INSTANTIATE_TEST_SUITE_P(
    Texts, Reply,
    testing::Values(ReplyCase{"1.2.3.4", {"1.2.3.4"}}, ReplyCase{" 1.2.3.4;5.6.7.8 \n", {"1.2.3.4", "5.6.7.8"}},
                    ReplyCase{"::1;2001:db8::1", {"::1", "2001:db8::1"}}, ReplyCase{"junk", {}},
                    ReplyCase{"<html>error</html>", {}}, ReplyCase{"", {}},
                    ReplyCase{"1.2.3.4;;evil.example;999.1.1.1;", {"1.2.3.4"}},
                    ReplyCase{"1.2.3.4:80", {}}));

TEST(DnsHost, HostNamesAsDnsKnowsThem) {
    EXPECT_EQ(HttpDnsUtil::GetHostName("http://a.b:80/x?y=1"), "a.b");
    // The brackets belong to the URL syntax and not to the address, so they go along with the
    // port. User and password before the @ are removed in the same way.
    EXPECT_EQ(HttpDnsUtil::GetHostName("https://[2001:db8::1]:443/p"), "2001:db8::1");
    EXPECT_EQ(HttpDnsUtil::GetHostName("http://u:p@h.test/x"), "h.test");
    EXPECT_EQ(HttpDnsUtil::GetHostName("https://h.test"), "h.test");
}

TEST_F(Dns, AtMostFiveQueriesAlternatingResolvers) {
    a.SetAnswer("h.test", "10.0.0.1");
    b.SetAnswer("h.test", "10.0.0.2");
    // Six calls against a budget of five. Alternating from the first resolver, it receives queries
    // 1, 3 and 5 and the other one 2 and 4; the sixth is not sent.
    for (int i = 0; i < 6; ++i) dns.QueryDomain("h.test");
    ASSERT_TRUE(StepUntil([&] { return a.Queries().size() + b.Queries().size() == 5; }));
    EXPECT_EQ(a.Queries().size(), 3u);
    EXPECT_EQ(b.Queries().size(), 2u);
    EXPECT_EQ(dns.queryTimes, 5);
    EXPECT_TRUE(StepUntil([&] { return dns.GetIp("h.test").has_value(); }));
    // The budget belongs to the object and not to a host name, so a name not asked before is
    // refused too.
    dns.QueryDomain("other.test");
    loop.Step(0.1f);
    EXPECT_EQ(a.Queries().size() + b.Queries().size(), 5u);
}

TEST_F(Dns, WithoutNetworkNothingIsAsked) {
    Reachability::SetProvider([] { return NetworkReachability::NotReachable; });
    dns.QueryDomain("h.test");
    // Without a network the call returns before counting, so the budget is still whole once the
    // network is back.
    EXPECT_EQ(dns.queryTimes, 0);
}

TEST_F(Dns, FailedQueryRetriesOnTheOtherResolverAndJunkIsNotCached) {
    // A closed port makes the first query fail quickly, which sends the retry to the second
    // resolver.
    a.Http().StopListening();
    b.SetAnswer("h.test", "<html>oops</html>");
    engine::LogCapture log(engine::LogLevel::Info);
    dns.QueryDomain("h.test");
    ASSERT_TRUE(StepUntil([&] { return log.Contains("dns query error, domain : "); }));
    EXPECT_TRUE(log.Contains("request faild "));
    EXPECT_EQ(b.Queries(), std::vector<std::string>{"h.test"});
    EXPECT_FALSE(dns.GetIp("h.test"));
    // The retry counts against the budget like any other query: one for the refused port and one
    // for the junk reply.
    EXPECT_EQ(dns.queryTimes, 2);
}

TEST_F(Dns, SeveralAddressesCacheTheFirstThenTheFastest) {
    devicesim::Server probe;  // answers the TCP probe of both addresses
    // The address comes from the DNS reply but the port from this setting, so one server can
    // answer for both loopback addresses.
    engine::Settings::Main().Set("ping.probePort", std::to_string(probe.Port()));
    a.SetAnswer("h.test", "127.0.0.1;127.0.0.2");
    engine::LogCapture log(engine::LogLevel::Info);
    dns.QueryDomain("h.test");
    ASSERT_TRUE(StepUntil([&] { return dns.GetIp("h.test").has_value(); }));
    EXPECT_EQ(dns.GetIp("h.test"), "127.0.0.1");
    // One timing line is expected for each of the two addresses. Which one wins is left open, as
    // loopback times vary.
    ASSERT_TRUE(StepUntil([&] { return log.Count("ms") >= 2; }));
    EXPECT_TRUE(log.Contains("h.test -> 127.0.0.2 -> "));
    EXPECT_TRUE(dns.testedDomainTime.count("h.test"));
}

TEST_F(Dns, PingResultsKeepTheShortestSuccessfulTime) {
    engine::LogCapture log(engine::LogLevel::Info);
    // A time of -1 means the ping failed. It must not count as a very short time, neither here
    // with an empty cache nor later against the stored 20.
    dns.TestIpCallback("h", "P", -1);
    EXPECT_FALSE(dns.GetIp("h"));
    dns.TestIpCallback("h", "P", 40);
    EXPECT_EQ(dns.GetIp("h"), "P");
    EXPECT_FALSE(log.Contains("这个速度比较快！"));
    // 20 beats the stored 40, so Q replaces P and the log says so. The 30 that follows is slower
    // than 20 and changes nothing.
    dns.TestIpCallback("h", "Q", 20);
    EXPECT_EQ(dns.GetIp("h"), "Q");
    EXPECT_TRUE(log.Contains("这个速度比较快！"));
    dns.TestIpCallback("h", "P", 30);
    dns.TestIpCallback("h", "R", -1);
    EXPECT_EQ(dns.GetIp("h"), "Q");
    EXPECT_EQ(dns.testedDomainTime["h"], 20);
}

TEST_F(Dns, PingReportsOnceThroughTheFrameLoop) {
    int calls = 0;
    // An empty address is ignored, and the callback is not called even with a failure.
    PingUtil::Instance().SendPing("h", "", [&](const std::string&, const std::string&, int) { ++calls; });
    loop.StepFor(0.5);
    EXPECT_EQ(calls, 0);

    devicesim::Server probe;
    engine::Settings::Main().Set("ping.probePort", std::to_string(probe.Port()));
    // Neither a valid time nor the -1 of a failed ping, so the later check shows that the callback
    // really wrote it.
    int ms = -5;
    PingUtil::Instance().SendPing("h", "127.0.0.1", [&](const std::string&, const std::string& ip, int t) {
        ++calls;
        EXPECT_EQ(ip, "127.0.0.1");
        ms = t;
    });
    ASSERT_TRUE(StepUntil([&] { return calls == 1; }));
    EXPECT_GE(ms, 0);
    // Goes on stepping after the answer, so that a late timeout reporting the same ping again
    // would raise the count.
    loop.StepFor(4.0);
    EXPECT_EQ(calls, 1);

    Reachability::SetProvider([] { return NetworkReachability::NotReachable; });
    PingUtil::Instance().SendPing("h", "127.0.0.1", [&](const std::string&, const std::string&, int t) { ms = t; });
    // Read without stepping a frame: with no network the failure is reported before SendPing
    // returns.
    EXPECT_EQ(ms, -1);
    EXPECT_EQ(PingUtil::Probe("not-an-address", 100), -1);
}

TEST_F(Dns, PinnedAddressIsUsedWhileTheUrlKeepsItsHost) {
    devicesim::Server api;
    api.Handle("GET", "/robot/ping", [](const devicesim::RecordedRequest&) {
        return devicesim::HttpReply::Json(R"({"code":0,"msg":"OK"})");
    });
    const std::string host = "api.groundscreen.test";
    HttpDnsUtil& shared = HttpDnsUtil::Instance();
    shared.client = &client;
    shared.dnsUrlList = {a.QueryPrefix()};
    // The shared instance lives as long as the process, so queries made earlier could have used up
    // its budget.
    shared.queryTimes = 0;
    a.SetAnswer(host, "127.0.0.1");
    shared.QueryDomainIfNoExist(host);
    ASSERT_TRUE(StepUntil([&] { return shared.GetIp(host).has_value(); }));

    HttpDnsUtil::Install();
    qorvi::Manager::NetworkManager::client = &client;
    // Sends one GET and waits for its result. A request that does not finish in time counts as
    // false, just like one that failed.
    auto send = [&](const std::string& base) {
        std::optional<bool> ok;
        qorvi::Manager::NetworkManager::Create(base)->Send(
            qorvi::Manager::NetworkManager::KHttpMethodGet, "/robot/ping", std::nullopt,
            [&](qorvi::Manager::NetworkManager&, bool success, const std::string&) { ok = success; });
        StepUntil([&] { return ok.has_value(); });
        return ok.value_or(false);
    };
    const std::string base = "http://" + host + ":" + std::to_string(api.Port());
    engine::Preferences::SetInt("BUSEHTTPDNS", 0);
    EXPECT_FALSE(send(base));  // the made-up name does not resolve
    // Only the preference changes between the two sends, so the cached address is what makes the
    // second one succeed.
    engine::Preferences::SetInt("BUSEHTTPDNS", 1);
    EXPECT_TRUE(send(base));
    auto requests = api.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().Header("Host"), host + ":" + std::to_string(api.Port()));

    // Over https the certificate is checked against the host name, not the address.
    devicesim::ServerOptions tlsOptions;
    tlsOptions.tls = true;
    devicesim::Server tlsApi(tlsOptions);
    tlsApi.Handle("GET", "/robot/ping", [](const devicesim::RecordedRequest&) {
        return devicesim::HttpReply::Json(R"({"code":0,"msg":"OK"})");
    });
    engine::HttpClientOptions options;
    // The test authority is accepted here, so the refusal below is not about an unknown issuer.
    options.caFile = devicesim::TestCertificates::Get().caFile;
    engine::HttpClient tlsClient(options);
    qorvi::Manager::NetworkManager::client = &tlsClient;
    EXPECT_FALSE(send("https://" + host + ":" + std::to_string(tlsApi.Port())));
    // The handshake ends before any HTTP is sent, so the server has no request to record.
    EXPECT_EQ(tlsApi.RequestCount(), 0u);
    // These statics outlast the test, while the clients they point to are destroyed with it. They
    // are cleared so that nothing later follows a dangling pointer.
    qorvi::Manager::NetworkManager::client = nullptr;
    qorvi::Manager::NetworkManager::httpDnsLookup = nullptr;
    shared.client = nullptr;
}

// With the setting off the result is an empty URL, which means nothing to send. With it on, the
// message goes into the query string, so the password value must be gone and spaces must be
// escaped.
TEST(Tracker, OffSendsNothingAndOnRedactsAndEscapes) {
    EXPECT_EQ(qorvi::Common::LogTracker::TrackUrl("x", qorvi::Common::LogTrackerType::NetworkError), "");
    engine::Settings::Main().Set("logTracker.enable", "true");
    std::string url = qorvi::Common::LogTracker::TrackUrl(R"(GET /x?password=hunter2&a=b c)",
                                                          qorvi::Common::LogTrackerType::DownloadError);
    engine::Settings::Main().Remove("logTracker.enable");
    EXPECT_NE(url.find("/logstores/model/track?APIVersion=0.6.0&Type=DownloadError&Message="), std::string::npos);
    EXPECT_EQ(url.find("hunter2"), std::string::npos);
    EXPECT_EQ(url.find(' '), std::string::npos);
    // A search from the end limited to position 0 matches only a prefix, so this checks how the
    // URL begins.
    EXPECT_EQ(url.rfind("http://qorvi.", 0), 0u);
}

}  // namespace
