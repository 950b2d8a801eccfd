// The vehicle stack's packaged texts and template, read from the app's own
// resources: a missing or malformed file here only shows at run time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "engine/app/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "vehicle/VehicleComponentTypes.h"
#include "vehicle/decoder/RobotAppSRDataMgr.h"
#include "vehicle/effects/WindshieldControl.h"

namespace {

// Resources are process-wide, so they are cleared before the root is set to the source tree's
// assets and again afterwards; otherwise texts from another test could hide a missing file.
class PackagedVehicleResources : public testing::Test {
protected:
    PackagedVehicleResources() {
        engine::Log::SetStderr(false);
        engine::Resources::Clear();
        engine::Resources::SetRoot(GS_SOURCE_DIR "/assets");
        // The component types are registered before any test runs, so that the windshield template
        // can be built into its components.
        RegisterVehicleSimulationComponentTypes();
    }
    ~PackagedVehicleResources() override { engine::Resources::Clear(); }

    engine::Loop loop{engine::ManualClock{}};
};

// The replay's own reading: blanks removed, one frame per non-empty line,
// the text between the first "#" and the last "&".
std::vector<std::string> ReplayFrames(std::string text) {
    // Only spaces and tabs go; line ends must stay, since they separate the frames below.
    text.erase(std::remove_if(text.begin(), text.end(), [](unsigned char c) { return c == ' ' || c == '\t'; }),
               text.end());
    std::vector<std::string> frames;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Text with CR LF line ends leaves a '\r' on each line, which would make a blank line look
        // non-empty.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        auto first = line.find('#');
        auto last = line.rfind('&');
        // Lines without both markers in the right order are skipped; with "&" before "#" the
        // unsigned length below would wrap. "#1,2&" gives "1,2".
        if (first == std::string::npos || last == std::string::npos || last <= first) continue;
        frames.push_back(line.substr(first + 1, last - first - 1));
    }
    return frames;
}

TEST_F(PackagedVehicleResources, RecordedFramesDecodeIntoADriveThatStops) {
    std::optional<std::string> text = engine::Resources::LoadText("Log_Com_SRData");
    ASSERT_TRUE(text.has_value());
    std::vector<std::string> frames = ReplayFrames(*text);
    ASSERT_GE(frames.size(), 10u);
    // 42 commas make 43 fields, the fewest the decoder accepts.
    for (const std::string& f : frames) EXPECT_EQ(std::count(f.begin(), f.end(), ','), 42) << f;

    RobotAppSRDataMgr* mgr = RobotAppSRDataMgr::Instance();
    mgr->_IsOpenSrAnalysis = true;
    mgr->SetIsStuLogin(true);
    float topSpeed = 0;
    for (const std::string& f : frames) {
        mgr->AnalysisSRComStr(f, "");
        auto speed = mgr->GetCurCarStateByVariableName("carSpeed");
        ASSERT_TRUE(speed.has_value());
        // The type is checked first because std::get throws on any other alternative.
        ASSERT_TRUE(std::holds_alternative<float>(*speed));
        topSpeed = std::max(topSpeed, std::get<float>(*speed));
    }
    // A recording of a standing car would decode just as well, so the top speed has to show that
    // the car really moved.
    EXPECT_GT(topSpeed, 5.0f);
    auto accelerator = mgr->GetCurCarStateByVariableName("accelerator");
    ASSERT_TRUE(accelerator && std::holds_alternative<std::string>(*accelerator));
    // The query answers from the last frame fed, so this checks that the recording ends with the
    // accelerator at "000".
    EXPECT_EQ(std::get<std::string>(*accelerator), "000");
    // Instance() hands out one kept component. Destroying its object keeps this test's switches
    // and record out of the next one.
    engine::Object::Destroy(mgr->Owner());
}

TEST_F(PackagedVehicleResources, SampleInputAndGlobalConfigAreFound) {
    // The capture has to exist before Init, which is where loading errors are logged.
    engine::LogCapture log;
    RobotAppSRDataMgr* mgr = RobotAppSRDataMgr::Instance();
    mgr->Init();
    EXPECT_TRUE(mgr->CarInput().isManual);
    EXPECT_FLOAT_EQ(mgr->CarInput().handBreak, 1.0f);
    EXPECT_TRUE(mgr->CarInput().isSafetyBelt);
    // The decoder's message for a config that fails to load starts with this text, so its absence
    // covers the global config, which has no value checked here.
    EXPECT_FALSE(log.Contains("Varnok Tips"));
    engine::Object::Destroy(mgr->Owner());
}

TEST_F(PackagedVehicleResources, WindshieldTemplateWiresItsParts) {
    VehicleEffects::WindshieldControl* fx = VehicleEffects::WindshieldControl::Instance();
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->maxSpawn, 40);
    ASSERT_NE(fx->WiperL(), nullptr);
    ASSERT_NE(fx->WiperR(), nullptr);
    ASSERT_NE(fx->ParticleContainer(), nullptr);
    // The size is asserted before the first element is used, as indexing an empty vector is
    // undefined.
    ASSERT_EQ(fx->particleGenerator.size(), 1u);
    VehicleEffects::ParticleGenerator* gen = fx->particleGenerator[0].Get();
    ASSERT_NE(gen, nullptr);
    ASSERT_NE(fx->waterDrop.Get(), nullptr);
    EXPECT_FALSE(fx->waterDrop.Get()->Owner()->ActiveSelf());

    fx->SetRigidbody(nullptr);
    // After SetRigidbody the generator has the template's limit of 40 and the same drop object
    // that the control refers to.
    EXPECT_EQ(gen->MAXSpawn, 40);
    EXPECT_EQ(gen->WaterDrop.Get(), fx->waterDrop.Get()->Owner());
    fx->SetRainfall(1.0f);
    EXPECT_TRUE(fx->ParticleContainer()->Owner()->ActiveSelf());
    // The container is active right after SetRainfall; the generator's own flag is checked after
    // one frame.
    loop.Step(1.0f / 30);
    EXPECT_TRUE(gen->IsRaining);
    engine::Object::Destroy(fx->Owner());
}

}  // namespace
