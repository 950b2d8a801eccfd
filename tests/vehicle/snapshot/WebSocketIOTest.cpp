// The car-state snapshot component: step counting, pose dump, state record.
#include "vehicle/snapshot/WebSocketIO.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/core/Loop.h"
#include "tests/engine/vehicle/TestCar.h"
#include "vehicle/car/CarManager.h"
#include "vehicle/decoder/RobotAppSRDataMgr.h"

namespace {

// Builds a comma-separated decoder frame of 43 fields. The two gear texts go in at positions 6 and
// 40, counting from 0, and the fixed fields between them include the engine speed "00711" at 7 and
// the steering value "32669" at 9 that the tests expect back. The empty strings keep their commas,
// so later positions do not shift.
std::string Frame(const std::string& gear, const std::string& cvtGear) {
    std::vector<std::string> f = {"1617935006223", "20210409022326.20", "000", "0", "0", "1", gear, "00711", "000",
                                  "32669", "1", "0", "0", "0", "0", "0", "0", "0", "1", "0", "0", "2.34", "", "",
                                  "38.9802", "12.61", "57.209", "-113.238", "0.008", "1", "1", "0", "-3.274", "-0.03",
                                  "3", "36", "36", "01", "01", "1", cvtGear, "1", "1"};
    std::string out;
    for (std::size_t i = 0; i < f.size(); ++i) out += (i ? "," : "") + f[i];
    return out;
}

class Snapshot : public testing::Test {
protected:
    // The data path is saved before it is replaced, and the new one is in place before the
    // component is fetched. The license type is static and would otherwise carry over from an
    // earlier test.
    Snapshot() {
        engine::Log::SetStderr(false);
        folder = std::filesystem::temp_directory_path() / ("gs-veh-snap-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        oldPath = engine::Application::persistentDataPath();
        engine::Application::SetPersistentDataPath(folder.string());
        engine::Application::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
        RobotAppSRDataMgr::_LicenseType.clear();
        io = WebSocketIO::Instance();
    }
    // Undoes the process-wide changes, since the managers, clock, path and platform outlive the
    // fixture. The loop is a member and so is still alive while the car manager is disposed of
    // here.
    ~Snapshot() override {
        qorvi::Manager::CarManager::Instance().Dispose();
        WebSocketIO::SetClock({});
        engine::Application::SetPersistentDataPath(oldPath);
        engine::Application::SetPlatform(engine::RuntimePlatform::Android);
        RobotAppSRDataMgr::_LicenseType.clear();
        std::filesystem::remove_all(folder);
    }
    void InitCar() { qorvi::Manager::CarManager::Instance().Init(qorvi::Car::CarConfigModel{}, testcar::Car()); }
    // Both decoder switches are set before the frame goes in, so a test can call this straight
    // after InitCar.
    void Decode(const std::string& frame) {
        auto* d = RobotAppSRDataMgr::Instance();
        d->_IsOpenSrAnalysis = true;
        d->SetIsStuLogin(true);
        d->AnalysisSRComStr(frame, "0");
    }

    engine::Loop loop{engine::ManualClock{}};
    std::filesystem::path folder;
    std::string oldPath;
    WebSocketIO* io = nullptr;
};

TEST_F(Snapshot, OneInstanceNamedAfterItsType) {
    EXPECT_EQ(WebSocketIO::Instance(), io);
    EXPECT_EQ(io->Owner()->Name(), "WebSocketIO");
}

// Adds the conditions one at a time: stepping with the state on but no car counts nothing, and
// giving the component a car still counts nothing while the connection is down.
TEST_F(Snapshot, StepsCountOnlyWithACarAndAConnection) {
    io->SetState(true);
    loop.StepFor(0.2f);
    EXPECT_EQ(io->index, 0);  // no car
    io->InitData(testcar::Car());
    loop.StepFor(0.2f);
    EXPECT_EQ(io->index, 0);  // the device service is not connected
    EXPECT_FALSE(io->IsConnected());
    io->SetState(false);
    EXPECT_FALSE(io->fixedUpdate);
}

// A car is present but no frame has been decoded, so the record must come back with zeros and no
// gear instead of throwing.
TEST_F(Snapshot, StateBeforeAnyFrameIsZero) {
    InitCar();
    const RobotCarStateModel m = io->GetCarState();
    EXPECT_FLOAT_EQ(m.CurCarSpeed, 0);
    EXPECT_FLOAT_EQ(m.CurEngineRpmSpeed, 0);
    EXPECT_EQ(m.gearsType, ::GearsType::None);
    EXPECT_FLOAT_EQ(m.SteeringAngle, 0);
}

// The gear number is the field's text read as an integer, not mapped to another scale. With no
// license type it comes from field 6 ("3"), and with "C2" from field 40 ("10"), although field 6
// still says 3. The leading zeros of "00711" drop out.
TEST_F(Snapshot, GearIsTheFramesRawText) {
    InitCar();
    Decode(Frame("3", "00"));
    RobotCarStateModel m = io->GetCarState();
    EXPECT_EQ(static_cast<int>(m.gearsType), 3);
    EXPECT_FLOAT_EQ(m.CurEngineRpmSpeed, 711);
    EXPECT_FLOAT_EQ(m.SteeringAngle, 32669);
    RobotAppSRDataMgr::_LicenseType = "C2";
    Decode(Frame("3", "10"));
    m = io->GetCarState();
    EXPECT_EQ(static_cast<int>(m.gearsType), 10);
}

TEST_F(Snapshot, StateNeedsACar) { EXPECT_THROW(io->GetCarState(), std::logic_error); }

TEST_F(Snapshot, DumpsOverwriteWithinOneTickAndEmptyTheList) {
    // The dump's name depends on the clock, so a frozen clock makes both calls write the same
    // path, and the second must replace the "[]" of the first.
    WebSocketIO::SetClock([] { return std::chrono::system_clock::time_point(std::chrono::seconds(1700000000)); });
    const std::string first = io->SaveData();
    std::stringstream text;
    text << std::ifstream(first).rdbuf();
    EXPECT_EQ(text.str(), "[]");
    EXPECT_TRUE(first.starts_with(folder.string() + "/path_"));
    ModelInfo pose;
    pose.id = "car-1";
    io->lst.push_back(pose);
    const std::string second = io->SaveData();
    EXPECT_EQ(second, first);
    std::stringstream again;
    again << std::ifstream(second).rdbuf();
    EXPECT_NE(again.str().find("\"id\":\"car-1\""), std::string::npos);
    EXPECT_TRUE(io->lst.empty());
}

// The list may be emptied only after a successful write; otherwise a failed dump would lose the
// recorded poses.
TEST_F(Snapshot, FailedDumpKeepsTheList) {
    WebSocketIO::SetClock([] { return std::chrono::system_clock::time_point(std::chrono::seconds(1700000000)); });
    const std::string path = io->SaveData();
    // A folder in the dump's place: it cannot be replaced.
    std::filesystem::remove(path);
    // The inner folder makes the blocking directory non-empty, so a plain remove cannot clear it
    // out of the way either.
    std::filesystem::create_directories(path + "/inside");
    io->lst.push_back(ModelInfo{});
    EXPECT_THROW(io->SaveData(), std::runtime_error);
    EXPECT_EQ(io->lst.size(), 1u);
}

}  // namespace
