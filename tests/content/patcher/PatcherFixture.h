/*
 * Gives each patcher test its own pair of folders under the system's temporary directory and
 * points the process-wide engine state at them. The constructor sets paths, platform, resources
 * and settings, and the destructor takes them back, so nothing leaks into the next test in the
 * same process. A test writes its packaged files first, creates the object under test, then drives
 * the loop until a condition holds.
 */
#pragma once
// A fresh loop, temporary persistent and packaged folders, and the patcher
// settings pointing at a loopback patch server.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/app/Settings.h"
#include "engine/core/Loop.h"
#include "engine/core/MainThread.h"
#include "engine/core/Resources.h"

class PatcherTest : public testing::Test {
protected:
    PatcherTest() {
        engine::Log::SetStderr(false);
        static int counter = 0;
        // Process id and counter together keep parallel processes and successive tests apart; the
        // removal below clears what an earlier process with the same id may have left.
        root = std::filesystem::temp_directory_path() /
               ("gs-patcher-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "persistent");
        std::filesystem::create_directories(root / "packaged");
        engine::Application::SetPersistentDataPath((root / "persistent").string());
        engine::Application::SetPackagedDataPath((root / "packaged").string());
        engine::Application::SetPlatform(engine::RuntimePlatform::Android);
        engine::Resources::Clear();
        engine::Resources::SetRoot((root / "packaged").string());
        engine::Settings::Main().Set("patch.lowSpeedTime", "5");
        engine::Settings::Main().Set("patch.connectTimeout", "2");
    }
    ~PatcherTest() override {
        engine::Resources::Clear();
        engine::Settings::Main().Remove("patch.baseUrl");
        engine::Settings::Main().Remove("patch.caFile");
        engine::Settings::Main().Remove("patch.lowSpeedTime");
        engine::Settings::Main().Remove("patch.connectTimeout");
        engine::Application::Reset();
        // The overload with an error code reports failure without throwing, which matters in a
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    std::string Persistent(const std::string& rel) const { return (root / "persistent" / rel).string(); }
    std::string Packaged(const std::string& rel) const { return (root / "packaged" / rel).string(); }

    static void Write(const std::string& path, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Read(const std::string& path) {
        // A missing file reads as an empty string, so use `Exists` to tell it from an empty one.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

    // Frames with short real pauses until `done` or 10 s of real time.
    bool StepUntil(const std::function<bool()>& done, float dt = 1.0f / 30.0f) {
        // False means that the time ran out; the result must be checked where later lines depend
        // on the condition.
        return loop.StepUntilReal(done, dt, 10.0);
    }
    void Frames(int n, float dt = 1.0f / 30.0f) {
        for (int i = 0; i < n; ++i) loop.Step(dt);
    }

    std::filesystem::path root;
    engine::Loop loop{engine::ManualClock{}};
};
