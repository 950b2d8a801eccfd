// The simulator device: configuration, frame cutting, the worker and Close.
#include "vehicle/simulator/SimulatorDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "engine/app/Log.h"
#include "tests/vehicle/simulator/SimulatorTestSupport.h"
#include "vehicle/simulator/OperateIniFile.h"

using namespace NewSimulator;
using namespace std::chrono_literals;
using simtest::Join;
using simtest::KeyFrame;
using simtest::StateFrame;

namespace {

// What the callbacks saw, shared with the worker thread.
struct Seen {
    // Guards both lists, since the callbacks may run on the worker thread while the test waits.
    std::mutex m;
    std::condition_variable cv;
    std::vector<State> states;
    std::vector<std::vector<uint8_t>> keys;

    // Both handlers hold a pointer to this object, so it must stay in place while the device can
    // call them. The state arrives by reference and is copied into the list, which keeps each
    // frame's values apart from later ones.
    void Attach(SimulatorDevice& dev) {
        dev.SetOnProcessData([this](State& s) {
            std::lock_guard g(m);
            states.push_back(s);
            cv.notify_all();
        });
        dev.SetOnReciveKey([this](const std::vector<uint8_t>& k) {
            std::lock_guard g(m);
            keys.push_back(k);
            cv.notify_all();
        });
    }
    // Gives up after five seconds and returns false. The condition is also tested before waiting,
    // so frames that arrived before the call are counted.
    bool WaitFor(std::size_t nStates, std::size_t nKeys) {
        std::unique_lock l(m);
        return cv.wait_for(l, 5s, [&] { return states.size() >= nStates && keys.size() >= nKeys; });
    }
};

// Each test gets its own folder with a valid INI file and a device pointed at it, but nothing is
// loaded or started yet. Tests call LoadConfig to work without the worker, or Start to run it.
class Device : public testing::Test {
protected:
    Device() {
        engine::Log::SetStderr(false);
        folder.Write(simtest::kDefaultIni);
        dev.SetConfigFolder(folder.Path());
    }
    simtest::ConfigFolder folder;
    SimulatorDevice dev;
    Seen seen;
};

// ---- configuration ----

TEST_F(Device, StartLoadsTheRangesAndOpens) {
    dev.Start();
    EXPECT_TRUE(dev.IsOpen());
    const StateConfig c = dev.Config();
    EXPECT_EQ(c.wheelPosMin, -1000);
    EXPECT_EQ(c.wheelPosMax, 1000);
    // The range runs backwards, from 1000 to 0, and is kept that way. A raw throttle of 0
    // therefore reads as fully pressed, which FramesWaitForThirtyQueuedBytes relies on.
    EXPECT_EQ(c.throttleMin, 1000);
    EXPECT_EQ(c.throttleMax, 0);
    EXPECT_EQ(c.srcHandbrakeMax, 65535);
    // Start does not fill the spare ranges from the file; they stay 0 until LoadSetting is called
    // for them by name.
    EXPECT_EQ(c.spareAMin, 0);
    EXPECT_EQ(c.spareBMax, 0);
    EXPECT_EQ(dev.Com(), nullptr);
    dev.Close();
    EXPECT_FALSE(dev.IsOpen());
    // Only the form with a port name creates the Com object; the plain Start above left it null.
    dev.Start("COM3");
    EXPECT_NE(dev.Com(), nullptr);
}

struct BadConfig {
    const char* name;
    const char* ini;  // null: no file
    // Part of the expected error text; the test searches for it inside the exception's message.
    const char* message;
};
class DeviceConfigErrors : public Device, public testing::WithParamInterface<BadConfig> {};

TEST_P(DeviceConfigErrors, StartFailsAndTheDeviceStaysClosed) {
    const BadConfig& c = GetParam();
    // The fixture has already written a valid file, so the case must overwrite it or, for a null
    // ini, delete it.
    if (c.ini) folder.Write(c.ini);
    else std::filesystem::remove(folder.File());
    try {
        dev.Start();
        FAIL() << "Start succeeded";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_FALSE(dev.IsOpen());
    const uint8_t byte = 0x55;
    // After a failed Start the device refuses bytes with an exception and does not queue them.
    EXPECT_THROW(dev.EnQueueMessage({&byte, 1}), std::logic_error);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DeviceConfigErrors,
    testing::Values(BadConfig{"MissingFile", nullptr, "simulator config not found"},
                    BadConfig{"MissingKey", "[QORVISetting]\nwheelPos=1,2\nthrottle=1,2\nbrake=1,2\nsrcClutch=1,2\n",
                              "srcHandbrake is missing"},
                    BadConfig{"WrongSection", "[Other]\nwheelPos=1,2\n", "wheelPos is missing"},
                    BadConfig{"NoComma",
                              "[QORVISetting]\nwheelPos=1,2\nthrottle=12\nbrake=1,2\nsrcClutch=1,2\nsrcHandbrake=1,2\n",
                              "throttle needs \"min,max\""}),
    [](const testing::TestParamInfo<BadConfig>& info) { return std::string(info.param.name); });

TEST_F(Device, PiecesThatAreNoIntegerGiveZero) {
    // "left" gives 0 while its partner 99 is kept, and "5," has an empty second piece that also
    // gives 0. The comma is present in both, so neither is rejected the way "12" is in the NoComma
    // case.
    folder.Write("[QORVISetting]\nwheelPos=left,99\nthrottle=5,\nbrake=1,2\nsrcClutch=1,2\nsrcHandbrake=1,2\n");
    dev.LoadConfig();
    EXPECT_EQ(dev.Config().wheelPosMin, 0);
    EXPECT_EQ(dev.Config().wheelPosMax, 99);
    EXPECT_EQ(dev.Config().throttleMax, 0);
}

TEST_F(Device, SpareRangesOnlyByName) {
    dev.LoadConfig();
    // The one-string form carries name, minimum and maximum; the two-argument form below takes the
    // name apart from the pair.
    dev.LoadSetting("spareA,5,10");
    dev.LoadSetting("spareB", "-3,3");
    dev.LoadSetting("unknown", "1");  // no such channel: nothing, not even a check
    EXPECT_EQ(dev.Config().spareAMin, 5);
    EXPECT_EQ(dev.Config().spareAMax, 10);
    EXPECT_EQ(dev.Config().spareBMin, -3);
    // With only one number after the name the maximum is missing, which is an error and not a
    // zero.
    EXPECT_THROW(dev.LoadSetting("spareA,5"), std::invalid_argument);
    EXPECT_EQ(dev.LoadInit("QORVISetting", "brake"), "0,500");
    EXPECT_EQ(dev.LoadInit("QORVISetting", "spareA"), "");
}

// ---- cutting frames (no worker: the cutters are called directly) ----

TEST_F(Device, FramesWaitForThirtyQueuedBytes) {
    dev.LoadConfig();
    seen.Attach(dev);
    const auto frame = StateFrame({.wheel = 1000, .throttle = 0});
    dev.SetMessages({frame.begin(), frame.end()});
    // A state frame is 23 bytes, so even a complete one is left in the queue.
    EXPECT_FALSE(dev.CheckMessage4Sim());
    EXPECT_EQ(dev.Messages().size(), 23u);
    // 23 + 7 makes exactly 30 bytes. Cutting the frame takes 23 and leaves the 7 filler bytes.
    const auto more = Join({frame, std::vector<uint8_t>(7, 0)});
    dev.SetMessages({more.begin(), more.end()});
    EXPECT_TRUE(dev.CheckMessage4Sim());
    ASSERT_EQ(seen.states.size(), 1u);
    EXPECT_FLOAT_EQ(seen.states[0].WheelPos(), 1.0f);
    EXPECT_FLOAT_EQ(seen.states[0].Throttle(), 1.0f);
    EXPECT_FLOAT_EQ(dev.GetState().WheelPos(), 1.0f);
    EXPECT_EQ(dev.Messages().size(), 7u);

    const auto key = KeyFrame();
    dev.SetMessages({key.begin(), key.end()});
    EXPECT_FALSE(dev.CheckMessage4Key());
    // A key frame is one byte longer, so 24 + 6 reaches the same threshold of 30.
    const auto keyMore = Join({key, std::vector<uint8_t>(6, 0)});
    dev.SetMessages({keyMore.begin(), keyMore.end()});
    EXPECT_TRUE(dev.CheckMessage4Key());
    ASSERT_EQ(seen.keys.size(), 1u);
    EXPECT_EQ(seen.keys[0], key);
}

TEST_F(Device, BadTailsDropOneByte) {
    engine::LogCapture log;
    dev.LoadConfig();
    seen.Attach(dev);
    auto state = StateFrame({});
    // Index 22 is the last byte of the 23-byte frame, its tail mark.
    state[22] = 0x00;
    const auto q1 = Join({state, std::vector<uint8_t>(10, 0)});
    dev.SetMessages({q1.begin(), q1.end()});
    // True here does not mean that a frame was delivered: the cutter only dropped the first byte,
    // taking the queue from 33 to 32, and no callback ran.
    EXPECT_TRUE(dev.CheckMessage4Sim());
    EXPECT_EQ(dev.Messages().size(), q1.size() - 1);
    EXPECT_FALSE(log.Contains("remove head"));  // silently

    auto key = KeyFrame();
    key[23] = 0x00;
    const auto q2 = Join({key, std::vector<uint8_t>(10, 0)});
    dev.SetMessages({q2.begin(), q2.end()});
    EXPECT_TRUE(dev.CheckMessage4Key());
    EXPECT_EQ(log.Count("remove head"), 1u);
    EXPECT_EQ(dev.Messages().front(), 0x33);  // the next pass looks at the following byte
    EXPECT_TRUE(seen.states.empty());
    EXPECT_TRUE(seen.keys.empty());
}

// ---- the worker ----

TEST_F(Device, WorkerCutsAStreamWithNoiseAndBadChecksums) {
    seen.Attach(dev);
    dev.Start();
    // The stream is 2 noise bytes, frames of 23, 24 and 23 bytes, and 7 filler bytes. The filler
    // brings the last frame up to the 30 bytes it needs, so 7 bytes remain at the end.
    const auto stream = Join({{0x00, 0x13}, StateFrame({.brake = 500}), KeyFrame(0x44),
                              StateFrame({.brake = 250}, 0x00), std::vector<uint8_t>(7, 0)});
    dev.EnQueueMessage(stream);
    ASSERT_TRUE(seen.WaitFor(2, 1));
    // Close ends the worker first, so the lists can be read below without taking the lock.
    dev.Close();
    EXPECT_FLOAT_EQ(seen.states[0].Brake(), 1.0f);
    EXPECT_TRUE(seen.states[0].Valid());
    // The INI gives the brake the range 0 to 500, so a raw 250 reads as 0.5 and the 500 of the
    // first frame as 1.
    EXPECT_FLOAT_EQ(seen.states[1].Brake(), 0.5f);
    EXPECT_FALSE(seen.states[1].Valid());  // handed on all the same
    EXPECT_EQ(seen.keys[0], KeyFrame(0x44));
    EXPECT_EQ(dev.Messages().size(), 7u);
}

TEST_F(Device, WaitingWorkerWakesOnTheNextEnqueue) {
    seen.Attach(dev);
    dev.Start();
    const auto frame = StateFrame({.wheel = -1000});
    dev.EnQueueMessage(frame);  // 23 bytes: the worker waits
    // Raises the queue from 23 to 30 bytes, so the waiting worker has to notice this second call
    // to cut the frame.
    dev.EnQueueMessage(std::vector<uint8_t>(7, 0));
    ASSERT_TRUE(seen.WaitFor(1, 0));
    dev.Close();
    EXPECT_FLOAT_EQ(seen.states[0].WheelPos(), -1.0f);
}

TEST_F(Device, CloseWhileFramesAreQueuedFinishesTheFrameInHand) {
    // These are atomic because the handler runs on the worker while the test thread reads and
    // writes them.
    std::atomic<int> calls{0};
    std::atomic<bool> inCallbackAfterClose{false};
    std::atomic<bool> closed{false};
    dev.SetOnProcessData([&](State& s) {
        if (closed) inCallbackAfterClose = true;
        EXPECT_TRUE(s.Valid());
        ++calls;
    });
    dev.Start();
    std::vector<uint8_t> stream;
    for (int i = 0; i < 400; ++i) {
        const auto f = StateFrame({.throttle = static_cast<uint16_t>(i)});
        stream.insert(stream.end(), f.begin(), f.end());
    }
    std::thread feeder([&] {
        // 97 is not a multiple of 23, so frames are split across calls and the worker must join
        // the pieces again.
        for (std::size_t at = 0; at < stream.size(); at += 97)
            dev.EnQueueMessage(std::span(stream).subspan(at, std::min<std::size_t>(97, stream.size() - at)));
    });
    // The feeder is finished before Close, so no enqueue can run into the closing device. Frames
    // may still be queued at that point.
    feeder.join();
    dev.Close();
    // Set only once Close has returned, so a handler that sees it true has run too late.
    closed = true;
    const int atClose = calls;
    EXPECT_FALSE(dev.IsOpen());
    EXPECT_FALSE(inCallbackAfterClose);
    EXPECT_EQ(calls, atClose);
    // The stream is 400 * 23 = 9200 bytes. After 399 frames only 23 are left, fewer than the 30
    // needed.
    EXPECT_LE(atClose, 399);  // the last frame never has 30 bytes behind it
    // Queued bytes stay; a new Start replaces the queue.
    dev.Start();
    EXPECT_TRUE(dev.Messages().empty());
}

TEST_F(Device, CloseFromInsideACallbackDoesNotJoinItself) {
    std::atomic<int> calls{0};
    dev.SetOnProcessData([&](State&) {
        ++calls;
        // This runs on the worker itself, and a thread cannot join itself, so Close may only mark
        // the end here and leave the joining to a later call.
        dev.Close();
    });
    dev.Start();
    const auto stream = Join({StateFrame({}), StateFrame({}), StateFrame({}), std::vector<uint8_t>(7, 0)});
    dev.EnQueueMessage(stream);
    // Polls for the worker to close the device and gives up after 500 rounds, so a hang shows as a
    // failed check and not as an endless test.
    for (int i = 0; i < 500 && dev.IsOpen(); ++i) std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(dev.IsOpen());
    dev.Close();  // from outside: joins the ended worker
    // Three frames were queued, but closing in the first callback must keep the other two from
    // being delivered.
    EXPECT_EQ(calls, 1);
    dev.Start();  // opens again with a fresh worker
    EXPECT_TRUE(dev.IsOpen());
}

TEST_F(Device, EnqueueBeforeStartIsAClearError) {
    const uint8_t b[] = {0x55};
    try {
        dev.EnQueueMessage(b);
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("before Start"), std::string::npos);
    }
}

TEST(SimulatorDeviceMd5, LowerCaseHex) {
    // The 128-bit digest is written as 32 hex digits, with the letters in lower case.
    EXPECT_EQ(SimulatorDevice::GenerateMD5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(SimulatorDevice::GenerateMD5(""), "d41d8cd98f00b204e9800998ecf8427e");
}

// Compares addresses, so a second object with equal contents would not pass.
TEST(SimulatorDeviceInstance, OneDevice) { EXPECT_EQ(&SimulatorDevice::Instance(), &SimulatorDevice::Instance()); }

// ---- the INI access ----

class IniFile : public testing::Test {
protected:
    simtest::ConfigFolder folder;
};

TEST_F(IniFile, MissingFileReadsEmptyAndIsNotCreated) {
    const std::string missing = folder.Path() + "/none.ini";
    // A missing file gives an empty string and not the fallback; the fallback is used only when
    // the file exists but lacks the key or section, as the next test shows.
    EXPECT_EQ(OperateIniFile::ReadIniData("S", "k", "fallback", missing), "");
    // Writing does not create the file either; it reports false.
    EXPECT_FALSE(OperateIniFile::WriteIniData("S", "k", "v", missing));
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(IniFile, ReadsWritesAndFallsBack) {
    folder.Write("; kept\n[A]\nx=1\n");
    const std::string f = folder.File();
    EXPECT_EQ(OperateIniFile::ReadIniData("A", "x", "d", f), "1");
    EXPECT_EQ(OperateIniFile::ReadIniData("A", "y", "d", f), "d");
    EXPECT_EQ(OperateIniFile::ReadIniData("B", "x", "d", f), "d");
    EXPECT_TRUE(OperateIniFile::WriteIniData("A", "y", "2", f));
    // Section B does not exist yet, so the write has to add it. The value is longer than a read
    // returns: of its 1500 characters, 1023 come back below.
    EXPECT_TRUE(OperateIniFile::WriteIniData("B", "z", std::string(1500, 'v'), f));
    EXPECT_EQ(OperateIniFile::ReadIniData("A", "y", "d", f), "2");
    // Read again after both writes, to show that the existing entry survived them.
    EXPECT_EQ(OperateIniFile::ReadIniData("A", "x", "d", f), "1");
    EXPECT_EQ(OperateIniFile::ReadIniData("B", "z", "d", f).size(), 1023u);
}

// Both start calls and both forms of SendMessage, text and bytes, must return without a real port,
// and the listener must be able to go out of scope right after.
TEST(ComListenerThreads, EndAtOnce) {
    ComListener listener;
    listener.StartReceive();
    listener.StartSend();
    listener.SendMessage("text");
    listener.SendMessage(std::vector<uint8_t>{1, 2});
    EXPECT_EQ(listener.config.length, 8);
    EXPECT_EQ(listener.config.pakeageHead, 0x55);
}

}  // namespace
