/*
 * Host messages go in as text lines or in-process sends, and the tests check what registered
 * components receive and what is written back. Inbound lines are read and parsed off the main
 * thread, then queued; handlers run when the loop steps a frame. Outbound calls become one JSON
 * object per line. Registrations and the installed channel are process-wide, so the fixture clears
 * the former around each test and the last test uninstalls the latter. Tests with pipes wait on
 * the channel's line counters before stepping a frame, because a message not yet queued would miss
 * that frame.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include <unistd.h>

#include "engine/app/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/MainThread.h"
#include "engine/core/SceneObject.h"
#include "engine/host/HostReceiver.h"
#include "engine/host/InProcessHostChannel.h"
#include "engine/host/JsonLinesHostChannel.h"

using engine::HostCall;
using engine::HostMessage;

namespace {

// Answers two host methods and records what reached it, and on which thread.
class Receiver : public engine::Component {
public:
    // Method and argument in order of delivery; threads grows in step, so index i in both
    // describes the same delivery.
    std::vector<std::pair<std::string, std::string>> got;
    std::vector<std::thread::id> threads;
    void Awake() override {
        for (const char* m : {"OnSchoolConfigInfo", "RobotExitClear"}) {
            // Capturing m by value is enough because it points to a string literal, which outlives
            // the loop. The raw this is valid only while the component lives, so a registration
            // must end with it.
            engine::HostReceiver::Register(this, m, [this, m](const std::string& arg) {
                got.emplace_back(m, arg);
                threads.push_back(std::this_thread::get_id());
            });
        }
    }
};

class HostFixture : public testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        engine::HostReceiver::Clear();
        object_ = engine::SceneObject::Create("RobotSRSysInteractive");
        receiver_ = object_->AddComponent<Receiver>();
    }
    void TearDown() override { engine::HostReceiver::Clear(); }
    // Queued messages are delivered inside Step, on the calling thread.
    void Frame() { loop_.Step(1.0f / 30); }

    engine::Loop loop_{engine::ManualClock{}};
    engine::SceneObject* object_ = nullptr;
    Receiver* receiver_ = nullptr;
};

// Polls every 5 ms, at most 400 times, so it gives up after about 2 s. The closing call to done()
// makes the result reflect the state after the last sleep.
bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 400 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
}

}  // namespace

// For a refused line, message stays empty and is not compared; the test then only requires an
// error text.
struct LineCase { const char* line; bool ok; HostMessage message; };
class HostLine : public testing::TestWithParam<LineCase> {};
TEST_P(HostLine, ParsesOrRefuses) {
    std::string error;
    auto m = engine::ParseHostLine(GetParam().line, &error);
    ASSERT_EQ(m.has_value(), GetParam().ok) << error;
    if (m) {
        EXPECT_EQ(*m, GetParam().message);
    } else {
        EXPECT_FALSE(error.empty());
    }
}
// The argument may be any JSON value: a text is unescaped, null or a missing key gives an empty
// text, and 1 or {"a":"b"} is passed on as its JSON text. Key order and extra keys do not matter,
// but object and method must both be present as texts, and an empty method is refused.
INSTANTIATE_TEST_SUITE_P(Lines, HostLine, testing::Values(
    LineCase{R"({"object":"R","method":"OnSchoolConfigInfo","arg":"{\"coachId\":\"7\"}"})", true,
             {"R", "OnSchoolConfigInfo", R"({"coachId":"7"})"}},
    LineCase{R"({"method":"RobotExitClear","object":"R"})", true, {"R", "RobotExitClear", ""}},
    LineCase{R"({"object":"R","method":"M","arg":null,"extra":1})", true, {"R", "M", ""}},
    LineCase{R"({"object":"R","method":"M","arg":1})", true, {"R", "M", "1"}},
    LineCase{R"({"object":"R","method":"M","arg":{"a":"b"}})", true, {"R", "M", R"({"a":"b"})"}},
    LineCase{R"({"object":"R","method":"M","arg":"驾校"})", true, {"R", "M", "驾校"}},
    LineCase{R"({"object":"R","method":"M")", false, {}},
    LineCase{"hello", false, {}},
    LineCase{R"(["R","M"])", false, {}},
    LineCase{R"({"method":"M"})", false, {}},
    LineCase{R"({"object":"R","method":""})", false, {}},
    LineCase{R"({"object":"R","method":5})", false, {}},
    LineCase{R"({"object":7,"method":"M"})", false, {}}));

// No argument leaves the "arg" key out altogether, while an argument of two quotes is kept and
// escaped. The line feed in the last case must come out as a backslash and n, since a raw one
// would split the call over two lines; non-ASCII text is written as it is.
TEST(HostCallLine, CarriesTheMethodAndAtMostOneText) {
    EXPECT_EQ(engine::HostCallLine({"hideSplash", std::nullopt}), R"({"call":"hideSplash"})");
    EXPECT_EQ(engine::HostCallLine({"ConfirmExitFenrowCoach", "\"\""}), R"({"call":"ConfirmExitFenrowCoach","arg":"\"\""})");
    EXPECT_EQ(engine::HostCallLine({"OnGetStartTime", "-1\n驾"}), R"({"call":"OnGetStartTime","arg":"-1\n驾"})");
}

TEST_F(HostFixture, LinesFromTheReaderThreadAreDeliveredOnTheMainThreadAtTheNextFrame) {
    // The test writes to in[1] and the channel reads in[0]; the channel writes to out[1] and the
    // test reads out[0].
    int in[2], out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    engine::LogCapture capture;
    {
        engine::JsonLinesHostChannel channel(in[0], out[1]);
        channel.Start();
        std::string lines =
            R"({"object":"RobotSRSysInteractive","method":"OnSchoolConfigInfo","arg":"{\"coachId\":\"7\"}"})" "\n"
            "not json at all\n"
            "\n"
            R"({"object":"Nobody","method":"OnSchoolConfigInfo","arg":"x"})" "\r\n"
            R"({"object":"RobotSRSysInteractive","method":"NoSuchMethod"})" "\n"
            R"({"object":"RobotSRSysInteractive",)";
        std::string rest = R"("method":"RobotExitClear"})" "\n";
        ASSERT_EQ(::write(in[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
        ASSERT_EQ(::write(in[1], rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));  // a line split over two reads
        // Four lines parse, including those for an unknown object and an unknown method, and one
        // is not JSON: 4 + 1 = 5. The blank line counts as neither.
        ASSERT_TRUE(WaitFor([&] { return channel.LinesReceived() + channel.LinesSkipped() == 5; }));
        EXPECT_EQ(channel.LinesSkipped(), 1);
        EXPECT_TRUE(receiver_->got.empty()) << "delivered off the main thread";

        // Of the four parsed messages only two find a handler; the other two each leave a log
        // entry when delivery is tried.
        Frame();
        ASSERT_EQ(receiver_->got.size(), 2u);
        EXPECT_EQ(receiver_->got[0], (std::pair<std::string, std::string>{"OnSchoolConfigInfo", R"({"coachId":"7"})"}));
        EXPECT_EQ(receiver_->got[1], (std::pair<std::string, std::string>{"RobotExitClear", ""}));
        for (auto id : receiver_->threads) EXPECT_EQ(id, std::this_thread::get_id());
        EXPECT_TRUE(capture.Contains("skipped input line (not valid JSON): not json at all"));
        EXPECT_TRUE(capture.Contains("no object \"Nobody\""));
        EXPECT_TRUE(capture.Contains("has no method NoSuchMethod"));

        channel.Call("hideSplash");
        channel.Call("OnGetStartTime", "-1");
        ::close(in[1]);
        // Closing the only write end gives the reader end of file, which is what InputClosed
        // reports.
        ASSERT_TRUE(WaitFor([&] { return channel.InputClosed(); }));
    }
    ::close(in[0]);
    ::close(out[1]);
    std::string written(256, '\0');
    // Both calls are already in the pipe, so a single read returns the two lines together.
    auto n = ::read(out[0], written.data(), written.size());
    ::close(out[0]);
    ASSERT_GT(n, 0);
    written.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(written, "{\"call\":\"hideSplash\"}\n{\"call\":\"OnGetStartTime\",\"arg\":\"-1\"}\n");
}

TEST_F(HostFixture, AnOverlongLineIsDroppedAndTheNextOneStillArrives) {
    int in[2];
    ASSERT_EQ(::pipe(in), 0);
    // No output is needed, hence -1. The limit of 64 bytes drops the 200-byte line but lets the
    // valid one through, which is 60 bytes long.
    engine::JsonLinesHostChannel channel(in[0], -1, 64);
    channel.Start();
    std::string lines = std::string(200, 'x') + "\n" + R"({"object":"RobotSRSysInteractive","method":"RobotExitClear"})" "\n";
    ASSERT_EQ(::write(in[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    // Lines are handled in order, so once the second is received the first has already been
    // counted as skipped.
    ASSERT_TRUE(WaitFor([&] { return channel.LinesReceived() == 1; }));
    EXPECT_EQ(channel.LinesSkipped(), 1);
    channel.Stop();  // returns although the input is still open
    ::close(in[0]);
    ::close(in[1]);
    Frame();
    EXPECT_EQ(receiver_->got.size(), 1u);
}

// With depth 2 the argument is [[]]; the enclosing object adds one level to whatever depth is
// asked for.
std::string NestedArg(int depth) {
    return R"({"object":"RobotSRSysInteractive","method":"RobotExitClear","arg":)" + std::string(depth, '[') +
           std::string(depth, ']') + "}";
}

TEST(HostLineDepth, AnArgumentNestedUpTo256LevelsPassesDeeperIsRefused) {
    std::string error;
    auto ok = engine::ParseHostLine(NestedArg(255), &error);  // the line's own object is one more level
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(ok->arg, std::string(255, '[') + std::string(255, ']'));
    // 256 brackets and the line's own object make 257 levels, one over the limit.
    EXPECT_FALSE(engine::ParseHostLine(NestedArg(256), &error));
    EXPECT_EQ(error, "nested too deeply (deeper than 256 levels)");
    // Brackets inside a text do not count.
    auto text = engine::ParseHostLine(R"({"object":"R","method":"M","arg":")" + std::string(1000, '[') + R"("})");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->arg, std::string(1000, '['));
}

// The line that once overflowed the stack: refused with a log line, and the
// next line still arrives.
TEST_F(HostFixture, AHundredThousandDeepLineIsRefusedAndTheNextOneStillArrives) {
    int in[2];
    ASSERT_EQ(::pipe(in), 0);
    engine::LogCapture capture;
    // The 1 MiB line limit leaves room for the 200,000 brackets, so the refusal comes from the
    // depth and not from the length.
    engine::JsonLinesHostChannel channel(in[0], -1, 1 << 20);
    channel.Start();
    std::string lines = NestedArg(100000) + "\n" + R"({"object":"RobotSRSysInteractive","method":"RobotExitClear"})" "\n";
    // The text is larger than a default Linux pipe buffer, so the write blocks until the channel
    // has read part of it. A thread of its own keeps this one free to poll, and it must be joined
    // before lines and the pipe go away.
    std::thread writer([&] { ASSERT_EQ(::write(in[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size())); });
    ASSERT_TRUE(WaitFor([&] { return channel.LinesReceived() == 1; }));
    writer.join();
    EXPECT_EQ(channel.LinesSkipped(), 1);
    EXPECT_TRUE(capture.Contains("skipped input line (nested too deeply (deeper than 256 levels))"));
    channel.Stop();
    ::close(in[0]);
    ::close(in[1]);
    Frame();
    EXPECT_EQ(receiver_->got.size(), 1u);
}

TEST_F(HostFixture, RegistrationsFollowTheComponentNotTheName) {
    engine::InProcessHostChannel host;
    // The target is looked up by its name at delivery: the message to the old name finds nothing,
    // the one to "Renamed" reaches the same component.
    object_->SetName("Renamed");
    host.Send("RobotSRSysInteractive", "RobotExitClear");
    host.Send("Renamed", "RobotExitClear");
    Frame();
    EXPECT_EQ(receiver_->got.size(), 1u);

    engine::LogCapture capture;
    // The object itself stays, so the log entry complains about the method and not about the
    // object.
    engine::Object::DestroyImmediate(receiver_);
    host.Send("Renamed", "RobotExitClear");
    Frame();
    EXPECT_TRUE(capture.Contains("has no method RobotExitClear"));
}

TEST_F(HostFixture, AFailingHandlerIsLoggedAndTheOthersStillRun) {
    auto* second = object_->AddComponent<Receiver>();
    auto* thrower = object_->AddComponent<engine::Component>();
    engine::HostReceiver::Register(thrower, "RobotExitClear", [](const std::string&) { throw std::runtime_error("boom"); });
    engine::LogCapture capture;
    // Deliver runs the handlers at once on this thread, without a frame, and still returns true
    // although one of the three throws.
    EXPECT_TRUE(engine::HostReceiver::Deliver({"RobotSRSysInteractive", "RobotExitClear", ""}));
    EXPECT_EQ(receiver_->got.size(), 1u);
    EXPECT_EQ(second->got.size(), 1u);
    EXPECT_TRUE(capture.Contains("RobotSRSysInteractive.RobotExitClear failed: boom"));
}

TEST(JsonLinesHostChannel, ACallToAHostThatClosedItsEndIsLoggedNotFatal) {
    engine::Log::SetStderr(false);
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    ::close(out[0]);
    engine::JsonLinesHostChannel channel(-1, out[1]);
    engine::LogCapture capture;
    // Writing to a pipe without a reader fails with EPIPE and raises SIGPIPE, which by default
    // ends the process; the channel has to turn this into a log entry.
    channel.Call("BackPressed");
    EXPECT_TRUE(capture.Contains("call BackPressed not sent"));
    ::close(out[1]);
}

TEST(InProcessHostChannel, RecordsCallsAndAnswersThroughTheListener) {
    auto host = std::make_shared<engine::InProcessHostChannel>();
    engine::HostChannel::Install(host);
    std::vector<std::string> answered;
    // The listener runs inside Call, so answered is complete without any pumping.
    host->OnCall([&](const HostCall& c) { answered.push_back(c.method); });
    engine::HostChannel::Current()->Call("createRoomConfigInfo", "room-9");
    engine::HostChannel::Current()->Call("screenHangUpAndDisconnect");
    EXPECT_EQ(host->Calls(), (std::vector<HostCall>{{"createRoomConfigInfo", "room-9"}, {"screenHangUpAndDisconnect", std::nullopt}}));
    EXPECT_EQ(answered, host->Methods());
    engine::HostChannel::Install(nullptr);
    EXPECT_FALSE(engine::HostChannel::Current());
}
