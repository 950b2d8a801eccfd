/*
 * Runs WebSocketClient against a simulated server on the loopback interface and checks opening,
 * closing, sending, receiving and teardown. Make connects the client's callbacks to a shared
 * record, which the tests read after waiting. Open, close and send callbacks run on the main
 * thread and only while the test pumps it, whereas frames arrive on another thread and are guarded
 * by a mutex. Further tests cover TLS, and a table of cases covers URL parsing.
 */
#include <gtest/gtest.h>

#include <boost/asio.hpp>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "devicesim/Pump.h"
#include "devicesim/Server.h"
#include "devicesim/TestCertificates.h"
#include "engine/app/Log.h"
#include "engine/core/MainThread.h"
#include "engine/websocket/WebSocketClient.h"
#include "engine/websocket/WebSocketUrl.h"

using namespace std::chrono_literals;
using engine::WebSocketClient;
using engine::WebSocketCloseEvent;
using engine::WebSocketOpenEvent;
using engine::WebSocketOptions;
using engine::WebSocketState;

namespace {

// A loopback port that completes TCP connects (backlog) but never answers.
class SilentListener {
public:
    // Port 0 lets the system pick a free port, which Url() reads back. There is no accept call, so
    // a client connects at TCP level and then waits in vain for the upgrade reply.
    SilentListener() : acceptor_(ioc_, {boost::asio::ip::make_address("127.0.0.1"), 0}) {}
    std::string Url() const { return "ws://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + "/ws"; }

private:
    // Declared before the acceptor, which uses it: constructed first, destroyed last.
    boost::asio::io_context ioc_;
    boost::asio::ip::tcp::acceptor acceptor_;
};

// What the callbacks have reported so far. The first group of fields is written on the main thread
// and needs no lock; the frame fields are written on the I/O thread and belong to frameMutex.
struct Seen {
    std::vector<WebSocketOpenEvent> opens;
    std::vector<WebSocketCloseEvent> closes;
    std::vector<bool> sends;
    // Starts true and is and-ed at each callback, so a single call on the wrong thread leaves it
    // false. It also stays true if nothing was called, so it means something only beside a check
    // that events arrived.
    bool eventsOnMainThread = true;

    std::mutex frameMutex;  // frames arrive on the I/O thread
    std::vector<std::string> frames;
    std::vector<std::uint64_t> frameGenerations;
    bool framesOffMainThread = true;

    // For use in wait conditions while frames are still arriving. It takes frameMutex, so a caller
    // must not hold it already.
    std::size_t FrameCount() {
        std::lock_guard lock(frameMutex);
        return frames.size();
    }
};

class WebSocketClientTest : public testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        // Makes the test's thread the main thread, then runs off whatever is still queued so that
        // it cannot surface in this test's pumping.
        engine::MainThread::BindToCurrentThread();
        engine::MainThread::Drain();
    }

    // Attaches the recording callbacks but does not connect, so no event can come before there is
    // a handler for it.
    std::unique_ptr<WebSocketClient> Make(const std::string& url, WebSocketOptions options = Quick()) {
        auto client = std::make_unique<WebSocketClient>(url, options);
        client->OnOpen([this](const WebSocketOpenEvent& e) {
            seen.eventsOnMainThread = seen.eventsOnMainThread && engine::MainThread::IsMainThread();
            seen.opens.push_back(e);
        });
        client->OnClose([this](const WebSocketCloseEvent& e) {
            seen.eventsOnMainThread = seen.eventsOnMainThread && engine::MainThread::IsMainThread();
            seen.closes.push_back(e);
        });
        client->OnFrame([this](std::uint64_t generation, std::string bytes) {
            // The lock covers the thread flag as well as the two vectors, which grow together so
            // that index i describes the same frame in both.
            std::lock_guard lock(seen.frameMutex);
            seen.framesOffMainThread = seen.framesOffMainThread && !engine::MainThread::IsMainThread();
            seen.frames.push_back(std::move(bytes));
            seen.frameGenerations.push_back(generation);
        });
        return client;
    }

    // Returns a client whose connection is open on both ends. It uses EXPECT because ASSERT macros
    // return without a value and do not compile in a function that returns one.
    std::unique_ptr<WebSocketClient> Open() {
        auto client = Make(server.WsUrl());
        client->Connect();
        // A close ends the wait too, so a failed connect shows its reason at once instead of
        // running into the 3 s limit.
        EXPECT_TRUE(devicesim::PumpUntil([&] { return !seen.opens.empty() || !seen.closes.empty(); }, 3s));
        EXPECT_EQ(seen.opens.size(), 1u) << (seen.closes.empty() ? "" : seen.closes[0].reason);
        // The server may list the connection slightly later than the client reports it open.
        // Without this wait, a DropAll or CloseAll right after Open() could find nothing to act
        // on.
        EXPECT_TRUE(server.WaitFor([&] { return server.Connections().size() == 1; }, 2s));
        return client;
    }

    WebSocketClient::SendCompletion Record() {
        return [this](bool ok) {
            seen.eventsOnMainThread = seen.eventsOnMainThread && engine::MainThread::IsMainThread();
            seen.sends.push_back(ok);
        };
    }

    // The connect wait of 2 s is shorter than the 3 s most tests pump for, so a stuck connect
    // shows up as a close event with a reason.
    static WebSocketOptions Quick() {
        WebSocketOptions o;
        o.connectWait = 2000ms;
        o.closeWait = 500ms;
        return o;
    }

    devicesim::Server server;
    // Clients are locals of the test bodies and so are destroyed before this record, which their
    // callbacks write to.
    Seen seen;
};

TEST_F(WebSocketClientTest, OpensWithoutSubProtocolOrExtensions) {
    auto client = Open();
    EXPECT_EQ(client->State(), WebSocketState::Open);
    ASSERT_EQ(seen.opens.size(), 1u);
    EXPECT_EQ(seen.opens[0].generation, client->Generation());
    EXPECT_EQ(seen.opens[0].url, server.WsUrl());
    EXPECT_TRUE(seen.eventsOnMainThread);
    auto upgrade = server.Requests().at(0);
    EXPECT_EQ(upgrade.path, "/ws");
    EXPECT_TRUE(upgrade.Header("Upgrade").has_value());
    EXPECT_FALSE(upgrade.Header("Sec-WebSocket-Extensions").has_value());
    EXPECT_FALSE(upgrade.Header("Sec-WebSocket-Protocol").has_value());
}

TEST_F(WebSocketClientTest, BinaryFramesBothWaysInOrder) {
    auto client = Open();
    // The length is given because the first byte is zero and a plain C string would end there:
    // four bytes plus "tail" make 8.
    const std::string binary("\x00\x01\xFF\x80tail", 8);
    client->Send(binary, Record());
    for (int i = 0; i < 50; ++i) client->Send("up " + std::to_string(i));
    // One binary frame and 50 texts make 51, but only the first send carries a completion, hence a
    // single entry in sends.
    ASSERT_TRUE(devicesim::PumpUntil([&] { return !seen.sends.empty() && server.FrameCount() == 51; }, 3s));
    EXPECT_EQ(seen.sends, std::vector<bool>{true});
    EXPECT_TRUE(seen.eventsOnMainThread);
    auto frames = server.Frames();
    EXPECT_EQ(frames[0].bytes, binary);
    EXPECT_TRUE(frames[0].binary);
    // Shifted by one because the binary frame comes first.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(frames[i + 1].bytes, "up " + std::to_string(i));

    // Length 6 is the leading zero byte plus the five characters of "down ".
    for (int i = 0; i < 50; ++i) server.SendToAll(std::string("\0down ", 6) + std::to_string(i));
    ASSERT_TRUE(devicesim::PumpUntil([&] { return seen.FrameCount() == 50; }, 3s));
    // Held while the vectors are read directly, as the I/O thread is still running. FrameCount()
    // would deadlock from here on.
    std::lock_guard lock(seen.frameMutex);
    EXPECT_TRUE(seen.framesOffMainThread);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(seen.frames[i], std::string("\0down ", 6) + std::to_string(i));
        EXPECT_EQ(seen.frameGenerations[i], client->Generation());
    }
}

TEST_F(WebSocketClientTest, DroppedLinkIsOneAbnormalClose) {
    auto client = Open();
    server.DropAll();
    ASSERT_TRUE(devicesim::PumpUntil([&] { return !seen.closes.empty(); }, 3s));
    // Pumps on after the first close so that a second one would have time to show up.
    devicesim::PumpFor(150ms);
    ASSERT_EQ(seen.closes.size(), 1u);
    EXPECT_EQ(seen.closes[0].code, 1006);
    EXPECT_FALSE(seen.closes[0].wasClean);
    // rfind with position 0 matches only at the start, so this checks the prefix and leaves the
    // rest of the text open.
    EXPECT_EQ(seen.closes[0].reason.rfind("read: ", 0), 0u) << seen.closes[0].reason;
    EXPECT_EQ(seen.closes[0].generation, client->Generation());
    EXPECT_EQ(client->State(), WebSocketState::Closed);
    EXPECT_TRUE(seen.eventsOnMainThread);

    // Sending on a closed client still completes, with false, and the result arrives through the
    // main thread like any other.
    client->Send("after", Record());
    ASSERT_TRUE(devicesim::PumpUntil([&] { return !seen.sends.empty(); }, 1s));
    EXPECT_EQ(seen.sends, std::vector<bool>{false});
}

TEST_F(WebSocketClientTest, CloseFrameFromTheServerKeepsItsCodeAndReason) {
    auto client = Open();
    server.CloseAll(4001, "bye");
    ASSERT_TRUE(devicesim::PumpUntil([&] { return !seen.closes.empty(); }, 3s));
    // Unlike a dropped link, which gives 1006, a close frame hands over the server's own code and
    // counts as clean.
    EXPECT_EQ(seen.closes[0].code, 4001);
    EXPECT_EQ(seen.closes[0].reason, "bye");
    EXPECT_TRUE(seen.closes[0].wasClean);
}

TEST_F(WebSocketClientTest, LocalCloseIsNormal) {
    auto client = Open();
    client->Close();
    ASSERT_TRUE(devicesim::PumpUntil([&] { return !seen.closes.empty(); }, 3s));
    EXPECT_EQ(seen.closes[0].code, 1000) << seen.closes[0].reason;
    EXPECT_TRUE(seen.closes[0].wasClean);
    EXPECT_EQ(client->State(), WebSocketState::Closed);
    EXPECT_TRUE(server.WaitFor([&] { return server.Connections().empty(); }, 2s));
    client->Close();  // already closed: nothing more
    devicesim::PumpFor(50ms);
    EXPECT_EQ(seen.closes.size(), 1u);
}

TEST_F(WebSocketClientTest, RefusedPortClosesWithTheClientsGeneration) {
    // Nothing listens on the port any more, so connects are refused rather than left to time out.
    server.StopListening();
    auto first = Make(server.WsUrl());
    first->Connect();
    ASSERT_TRUE(devicesim::PumpUntil([&] { return seen.closes.size() == 1; }, 3s));
    auto second = Make(server.WsUrl());
    second->Connect();
    ASSERT_TRUE(devicesim::PumpUntil([&] { return seen.closes.size() == 2; }, 3s));

    EXPECT_TRUE(seen.opens.empty());
    // Each client has its own generation, which lets an owner tell a late event of an earlier
    // client from one of the current client.
    EXPECT_NE(first->Generation(), second->Generation());
    EXPECT_EQ(seen.closes[0].generation, first->Generation());
    EXPECT_EQ(seen.closes[1].generation, second->Generation());
    for (const auto& close : seen.closes) {
        EXPECT_EQ(close.code, 1006);
        EXPECT_EQ(close.reason.rfind("connect: ", 0), 0u) << close.reason;
    }
}

TEST_F(WebSocketClientTest, ConnectWaitEndsASilentHandshake) {
    SilentListener silent;
    auto options = Quick();
    options.connectWait = 150ms;
    auto client = Make(silent.Url(), options);
    client->Connect();
    EXPECT_EQ(client->State(), WebSocketState::Connecting);
    // Sent before the connection is open: it must neither vanish nor succeed, but complete with
    // false once the attempt has ended.
    client->Send("early", Record());
    ASSERT_TRUE(devicesim::PumpUntil([&] { return !seen.closes.empty(); }, 2s));
    EXPECT_EQ(seen.sends, std::vector<bool>{false});
    EXPECT_EQ(seen.closes[0].code, 1006);
    EXPECT_EQ(seen.closes[0].reason.rfind("timeout: not open within 150 ms", 0), 0u) << seen.closes[0].reason;
}

TEST_F(WebSocketClientTest, CloseWhileConnectingCutsTheAttempt) {
    SilentListener silent;
    auto client = Make(silent.Url());
    client->Connect();
    client->Close();
    ASSERT_TRUE(devicesim::PumpUntil([&] { return !seen.closes.empty(); }, 2s));
    EXPECT_EQ(seen.closes[0].code, 1006);
    // The reason shows that Close() ended the attempt and not the 2 s connect wait.
    EXPECT_NE(seen.closes[0].reason.find("closed before open"), std::string::npos) << seen.closes[0].reason;
    EXPECT_EQ(client->State(), WebSocketState::Closed);
}

TEST_F(WebSocketClientTest, DestroyWhileConnectingReturnsAndDeliversNothing) {
    SilentListener silent;
    auto client = Make(silent.Url());
    client->Connect();
    // Gives the I/O thread time to get into the attempt, so the destructor has work in progress to
    // cut short.
    std::this_thread::sleep_for(20ms);
    auto started = std::chrono::steady_clock::now();
    client.reset();
    // Below the 2 s connect wait, so a destructor that sat out that wait would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1500ms);
    devicesim::PumpFor(100ms);
    EXPECT_TRUE(seen.closes.empty());
    EXPECT_TRUE(seen.opens.empty());
}

TEST_F(WebSocketClientTest, LateCompletionsOfADestroyedClientDoNothing) {
    auto client = Open();
    for (int i = 0; i < 20; ++i) client->Send(std::string(10000, 'x'), Record());
    // Waits on the server without pumping; PumpUntil would deliver the completions that have to
    // remain queued here.
    ASSERT_TRUE(server.WaitFor([&] { return server.FrameCount() == 20; }, 2s));
    client.reset();  // its completions are queued on the main thread, undrained
    devicesim::PumpFor(100ms);
    EXPECT_TRUE(seen.sends.empty());
    EXPECT_TRUE(seen.closes.empty());
}

TEST_F(WebSocketClientTest, OwnerMayDestroyTheClientFromItsCloseHandler) {
    std::unique_ptr<WebSocketClient> client = Open();
    int closes = 0;
    client->OnClose([&](const WebSocketCloseEvent&) {
        // Counted before reset(), which may destroy this lambda together with the client.
        ++closes;
        client.reset();
    });
    server.DropAll();
    ASSERT_TRUE(devicesim::PumpUntil([&] { return closes == 1; }, 3s));
    EXPECT_FALSE(client);
}

TEST_F(WebSocketClientTest, DetachedClientDeliversNothing) {
    auto client = Open();
    client->Detach();
    server.SendToAll("ignored");
    server.DropAll();
    // Absence cannot be waited for, so the test pumps for a fixed time in which the frame and the
    // drop would have arrived.
    devicesim::PumpFor(200ms);
    EXPECT_EQ(seen.FrameCount(), 0u);
    EXPECT_TRUE(seen.closes.empty());
}

TEST_F(WebSocketClientTest, BadUrlIsACloseEvent) {
    auto client = Make("http://127.0.0.1:1/ws");
    client->Connect();
    // Connect() does not report the wrong scheme itself; like other failures it comes as a close
    // event on the main thread.
    ASSERT_TRUE(devicesim::PumpUntil([&] { return !seen.closes.empty(); }, 1s));
    EXPECT_EQ(seen.closes[0].code, 1006);
    EXPECT_EQ(seen.closes[0].reason.rfind("url: ", 0), 0u);
    EXPECT_EQ(seen.closes[0].generation, client->Generation());
}

// The plain server of the base fixture runs as well, and Open() is tied to it, so these tests
// build their client with Make and the address of tlsServer.
class SecureWebSocketTest : public WebSocketClientTest {
protected:
    devicesim::Server tlsServer{devicesim::ServerOptions{0, true, "", "", "/ws"}};
};

TEST_F(SecureWebSocketTest, OpensAgainstTheTestCaAndCarriesFrames) {
    auto options = Quick();
    options.caFile = devicesim::TestCertificates::Get().caFile;
    auto client = Make(tlsServer.WsUrl(), options);
    client->Connect();
    ASSERT_TRUE(devicesim::PumpUntil([&] { return !seen.opens.empty() || !seen.closes.empty(); }, 3s));
    // The wait ended with an open or a close, so if there is no open, there is a close whose
    // reason can be printed.
    ASSERT_EQ(seen.opens.size(), 1u) << seen.closes.at(0).reason;
    client->Send("secure", Record());
    ASSERT_TRUE(devicesim::PumpUntil([&] { return !seen.sends.empty(); }, 2s));
    EXPECT_TRUE(tlsServer.WaitFor([&] { return tlsServer.FrameCount() == 1; }, 2s));
    EXPECT_EQ(tlsServer.Frames().at(0).bytes, "secure");
}

TEST_F(SecureWebSocketTest, RefusesAnUntrustedCertificate) {
    // No caFile is set, so the server's certificate cannot be verified and the connection fails
    // before it opens.
    auto client = Make(tlsServer.WsUrl());
    client->Connect();
    ASSERT_TRUE(devicesim::PumpUntil([&] { return !seen.closes.empty(); }, 3s));
    EXPECT_TRUE(seen.opens.empty());
    EXPECT_EQ(seen.closes[0].code, 1006);
    EXPECT_EQ(seen.closes[0].reason.rfind("tls: ", 0), 0u) << seen.closes[0].reason;
}

struct UrlCase {
    std::string url;
    bool valid;
    bool secure;
    std::string host, port, target;
};
class WebSocketUrlCases : public testing::TestWithParam<UrlCase> {};
TEST_P(WebSocketUrlCases, Splits) {
    const auto& c = GetParam();
    auto parsed = engine::WebSocketUrl::Parse(c.url);
    ASSERT_EQ(parsed.has_value(), c.valid);
    // Invalid cases end here: their remaining fields are not compared, and an empty result must
    // not be dereferenced.
    if (!c.valid) return;
    EXPECT_EQ(parsed->secure, c.secure);
    EXPECT_EQ(parsed->host, c.host);
    EXPECT_EQ(parsed->port, c.port);
    EXPECT_EQ(parsed->target, c.target);
}
// The valid cases cover an upper-case scheme, default ports 80 and 443, a missing path that
// becomes "/", also in front of a query, and an IPv6 host that loses its brackets. Rejected are
// another scheme, an empty host, a port above 65535 and a user name before the host.
INSTANTIATE_TEST_SUITE_P(
    Urls, WebSocketUrlCases,
    testing::Values(UrlCase{"ws://h:81/ws?a=1", true, false, "h", "81", "/ws?a=1"},
                    UrlCase{"WSS://h", true, true, "h", "443", "/"},
                    UrlCase{"ws://h?x", true, false, "h", "80", "/?x"},
                    UrlCase{"ws://[::1]:9/p", true, false, "::1", "9", "/p"},
                    UrlCase{"http://h/ws", false, false, "", "", ""}, UrlCase{"ws://:80/", false, false, "", "", ""},
                    UrlCase{"ws://h:99999/", false, false, "", "", ""},
                    UrlCase{"ws://user@h/", false, false, "", "", ""}));

}  // namespace
