/*
 * Tests the simulated server from outside, through real HTTP and WebSocket clients on the loopback
 * interface. Most HTTP tests register handlers or folders, send through the fixture's `Get`, which
 * pumps the main thread until the reply is there, and then look at the server's records. The later
 * tests cover scenario hooks, the loading of scenario files and the separate program, which is
 * started as a child process.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include <sys/wait.h>
#include <unistd.h>

#include "devicesim/Pump.h"
#include "devicesim/Scenario.h"
#include "devicesim/Server.h"
#include "engine/app/Log.h"
#include "engine/core/MainThread.h"
#include "engine/http/HttpClient.h"
#include "engine/websocket/WebSocketClient.h"

using namespace std::chrono_literals;
using devicesim::HttpReply;
using devicesim::RecordedRequest;
using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResult;

namespace {

// A folder that lives as long as the object. Process id and counter make the name unique, so one
// test can hold two of them side by side.
class TempDir {
public:
    TempDir() : path_(std::filesystem::temp_directory_path() / ("devicesim_test_" + std::to_string(::getpid()) + "_" +
                                                               std::to_string(counter_++))) {
        std::filesystem::create_directories(path_);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path Write(const std::string& rel, const std::string& content) const {
        auto file = path_ / rel;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }

private:
    static inline int counter_ = 0;
    std::filesystem::path path_;
};

class ServerTest : public testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        // Client callbacks are delivered through the main thread's queue, so the test thread takes
        // that role. Draining then drops work left over from an earlier test, whose captured
        // variables no longer exist.
        engine::MainThread::BindToCurrentThread();
        engine::MainThread::Drain();
    }
    // Turns the asynchronous client into a simple call. If no reply comes within 3 s, the test is
    // marked as failed and an empty result returned, so the caller's later checks fail as well
    // instead of crashing.
    HttpResult Get(const std::string& path, engine::HttpMethod method = engine::HttpMethod::Get) {
        auto request = HttpRequest::Get(server.HttpUrl(path));
        request.method = method;
        std::optional<HttpResult> got;
        client.Send(std::move(request), [&](const HttpResult& r) { got = r; });
        EXPECT_TRUE(devicesim::PumpUntil([&] { return got.has_value(); }, 3s));
        return got.value_or(HttpResult{});
    }
    // Declared before the client, so the client is destroyed first.
    devicesim::Server server;
    HttpClient client;
};

TEST_F(ServerTest, ServesFilesUnderAPrefixAndNothingOutsideIt) {
    TempDir dir;
    // The length is given because the data contains a zero byte, at which a plain literal would be
    // cut: 5 bytes up to `\xFF` and 7 for "payload" make 12.
    const std::string bytes("PK\x00\x01\xFFpayload", 12);
    dir.Write("school_a/car.pkg", bytes);
    dir.Write("list.json", "{\"files\":[]}");
    TempDir outside;
    outside.Write("secret.txt", "secret");
    server.ServeFolder("/content/", dir.Path().string());

    auto pkg = Get("/content/school_a/car.pkg");
    EXPECT_EQ(pkg.status, 200);
    EXPECT_EQ(pkg.body, bytes);
    EXPECT_EQ(pkg.Header("Content-Type").value_or(""), "application/octet-stream");
    auto json = Get("/content/list.json");
    EXPECT_EQ(json.Header("Content-Type").value_or(""), "application/json");
    auto head = Get("/content/school_a/car.pkg", engine::HttpMethod::Head);
    EXPECT_EQ(head.status, 200);
    // A HEAD reply announces the size of the file but brings no body.
    EXPECT_EQ(head.contentLength, static_cast<std::int64_t>(bytes.size()));
    EXPECT_TRUE(head.body.empty());

    // `%2E%2E` decodes to "..", and the second folder is a sibling of the served one, so the path
    // would lead to a file that really exists. The expected 400 therefore shows a refusal and not
    // just a missing file.
    auto escape = "/content/%2E%2E/" + outside.Path().filename().string() + "/secret.txt";
    EXPECT_EQ(Get(escape).status, 400);
    EXPECT_EQ(Get("/content/missing.pkg").status, 404);
    EXPECT_EQ(Get("/elsewhere/list.json").status, 404);
}

TEST_F(ServerTest, RoutesByMethodAndPathAndKeepsTheConnection) {
    server.Handle("GET", "/a", [](const RecordedRequest&) { return HttpReply::Text("first"); });
    // The same method and path again: the later handler takes the place of the first.
    server.Handle("GET", "/a", [](const RecordedRequest& r) { return HttpReply::Json("{\"q\":\"" + r.query + "\"}"); });
    auto replaced = Get("/a?x=1");
    EXPECT_EQ(replaced.body, "{\"q\":\"x=1\"}");
    EXPECT_EQ(replaced.Header("Content-Type").value_or(""), "application/json");
    EXPECT_EQ(Get("/a", engine::HttpMethod::Delete).status, 404);
    EXPECT_EQ(Get("/b").status, 404);

    auto got = server.Requests();
    // Requests answered with 404 are recorded too, so all three are listed. The record keeps the
    // full target apart from the path without its query.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].target, "/a?x=1");
    EXPECT_EQ(got[0].path, "/a");
    EXPECT_EQ(got[1].method, "DELETE");
    EXPECT_EQ(got[0].connection, got[2].connection);  // keep-alive: one connection for all three
    server.ClearRecords();
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(ServerTest, RefusesWhileStoppedAndServesAgainOnTheSamePort) {
    server.Handle("GET", "/ping", [](const RecordedRequest&) { return HttpReply::Text("pong"); });
    auto port = server.Port();
    server.StopListening();
    // The failure has to be of the connect kind: the port itself is closed, rather than open and
    // answering with an error.
    auto refused = HttpClient::PerformBlocking(HttpRequest::Get(server.HttpUrl("/ping")));
    EXPECT_EQ(refused.failure, engine::HttpFailure::Connect) << refused.error;
    ASSERT_TRUE(server.ResumeListening());
    // Clients keep their old address, so resuming on another port would leave them cut off.
    EXPECT_EQ(server.Port(), port);
    auto served = HttpClient::PerformBlocking(HttpRequest::Get(server.HttpUrl("/ping")));
    EXPECT_EQ(served.body, "pong") << served.error;
}

TEST_F(ServerTest, ThrowingHandlerAnswers500) {
    // The exception must stay inside the server, which turns its text into the body of the reply.
    server.Handle("GET", "/boom", [](const RecordedRequest&) -> HttpReply { throw std::runtime_error("bad"); });
    auto r = Get("/boom");
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.body, "handler failed: bad");
}

TEST_F(ServerTest, AccessorsOnUnknownConnectionsAndTimeOuts) {
    // No connection has been made, so 42 can't be a known id; each call has to report that with
    // false.
    EXPECT_FALSE(server.Send(42, "x"));
    EXPECT_FALSE(server.Drop(42));
    EXPECT_FALSE(server.Close(42));
    auto started = std::chrono::steady_clock::now();
    // The condition never holds, so the call must use its full time before giving up. The steady
    // clock is unaffected by changes to the system time.
    EXPECT_FALSE(server.WaitFor([] { return false; }, 50ms));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 50ms);
}

// Echoes every frame and counts the hooks.
class EchoScenario : public devicesim::Scenario {
public:
    void OnStart(devicesim::Server&) override { ++starts; }
    void OnConnect(devicesim::Server&, devicesim::ConnectionId) override { ++connects; }
    void OnFrame(devicesim::Server& server, devicesim::ConnectionId id, const std::string& bytes) override {
        server.Send(id, "echo:" + bytes);
    }
    void OnDisconnect(devicesim::Server&, devicesim::ConnectionId) override { ++disconnects; }
    // Atomic, because the test reads them while the server may be calling the hooks on another
    // thread.
    std::atomic<int> starts{0}, connects{0}, disconnects{0};
};

TEST(ServerScenario, HooksSeeConnectionsAndFrames) {
    engine::Log::SetStderr(false);
    engine::MainThread::BindToCurrentThread();
    auto scenario = std::make_shared<EchoScenario>();
    devicesim::Server server(scenario);
    // The start hook has already run when the constructor returns, before any client connects.
    EXPECT_EQ(scenario->starts, 1);
    EXPECT_EQ(&server.CurrentScenario(), scenario.get());

    std::mutex mutex;
    std::vector<std::string> received;
    bool open = false, closed = false;
    engine::WebSocketClient client(server.WsUrl());
    client.OnOpen([&](const engine::WebSocketOpenEvent&) { open = true; });
    client.OnClose([&](const engine::WebSocketCloseEvent&) { closed = true; });
    // The list is guarded by the mutex here and at each read below, so frames may arrive on a
    // thread other than the test's.
    client.OnFrame([&](std::uint64_t, std::string bytes) {
        std::lock_guard lock(mutex);
        received.push_back(std::move(bytes));
    });
    client.Connect();
    ASSERT_TRUE(devicesim::PumpUntil([&] { return open; }, 3s));
    client.Send("hello");
    ASSERT_TRUE(devicesim::PumpUntil([&] {
        std::lock_guard lock(mutex);
        return !received.empty();
    }, 3s));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(received[0], "echo:hello");
    }
    EXPECT_EQ(scenario->connects, 1);
    client.Close();
    ASSERT_TRUE(devicesim::PumpUntil([&] { return closed; }, 3s));
    // The client's close event says nothing about the server's progress, so the disconnect hook is
    // awaited separately.
    EXPECT_TRUE(server.WaitFor([&] { return scenario->disconnects == 1; }, 2s));
    EXPECT_EQ(server.AcceptedCount(), 1u);
}

TEST(ScenarioFile, LoadsJsonAndNamesTheFailingStep) {
    TempDir dir;
    auto good = dir.Write("one-area.json", "{\"name\":\"one-area\",\"areas\":[1]}");
    auto bad = dir.Write("bad.json", "{\"name\":");
    auto scenario = devicesim::Scenario::Load(good.string());
    EXPECT_EQ(scenario->Config().at("name"), "one-area");

    // Returns the text of the exception. If loading succeeds unexpectedly, "no error" doesn't have
    // the expected beginning and the check fails.
    auto message = [](const std::string& path) {
        try {
            devicesim::Scenario::Load(path);
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    // Only the beginning is compared, that is the step that failed and, for the parse error, the
    // path; what follows is left open.
    EXPECT_EQ(message((dir.Path() / "missing.json").string()).rfind("scenario: open: ", 0), 0u);
    EXPECT_EQ(message(bad.string()).rfind("scenario: parse: " + bad.string(), 0), 0u);
}

TEST(DevicesimProgram, PrintsItsPortServesAndStopsOnSigterm) {
    const std::string binary = std::string(GS_BINARY_DIR) + "/devicesim/devicesim";
    if (!std::filesystem::exists(binary)) GTEST_SKIP() << "devicesim program not built";
    // The child's standard output goes into this pipe, the only way for the test to learn the
    // port.
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child connects its output to the pipe and replaces itself with the program. Port 0 lets
    // the system choose a free one. If the program can't be started, the child leaves at once with
    // 127 through `_exit`, without running the test process's exit handlers.
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::execl(binary.c_str(), binary.c_str(), "--port", "0", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    // The stream takes over the descriptor, so the `fclose` at the end closes the pipe's read end
    // too.
    FILE* lines = ::fdopen(out[0], "r");
    char line[128] = {};
    // Blocks until the program has printed a line, which also makes the test wait for the port. If
    // the child ends without output, the read returns null and the test stops here.
    ASSERT_NE(std::fgets(line, sizeof line, lines), nullptr);
    unsigned port = 0;
    ASSERT_EQ(std::sscanf(line, "devicesim listening on port %u", &port), 1) << line;
    auto r = HttpClient::PerformBlocking(HttpRequest::Get("http://127.0.0.1:" + std::to_string(port) + "/nothing"));
    EXPECT_EQ(r.status, 404);
    ::kill(pid, SIGTERM);
    int status = 0;
    // Collects the child, so no zombie process stays behind.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // True only if the program ended by itself. With SIGTERM left to its default action the child
    // would be killed by the signal and this would be false.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::fclose(lines);
}

}  // namespace
