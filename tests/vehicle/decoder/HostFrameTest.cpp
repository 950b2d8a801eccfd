// A car-state frame from the host reaches the decoder through the host receiver.
#include <gtest/gtest.h>

#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/core/Loop.h"
#include "livemap/RobotSRSysInteractiveMgr.h"
#include "vehicle/decoder/RobotAppSRDataMgr.h"

namespace {

// The same text goes in twice and only the decoder's two switches change in between, so they alone
// account for the different result.
TEST(HostFrame, RecvSRGroupDataStrIsDecodedOnlyWhenSwitchedOn) {
    engine::Log::SetStderr(false);
    engine::Loop loop{engine::ManualClock{}};
    engine::Application::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
    const std::string frame =
        "1617935006223,20210409022326.20,050,0,0,1,0,00711,000,32669,1,0,0,0,0,0,0,0,1,0,0,2.34,,,38.9802,12.61,"
        "57.209,-113.238,0.008,1,1,0,-3.274,-0.03,3,36,36,01,01,1,00,1,1";
    auto* host = RobotSRSysInteractiveMgr::Instance();
    auto* decoder = RobotAppSRDataMgr::Instance();
    host->RecvSRGroupDataStr(frame);
    EXPECT_FALSE(decoder->GetSRData().has_value());  // decoding is off by default
    // Both switches are needed: without a logged-in student the decoder stops after the OBD state
    // and the lights, and the accelerator would stay "0" instead of "050".
    decoder->_IsOpenSrAnalysis = true;
    decoder->SetIsStuLogin(true);
    host->RecvSRGroupDataStr(frame);
    ASSERT_TRUE(decoder->GetSRData().has_value());
    // The key text joins the last two fields, "1" and "1".
    EXPECT_EQ(decoder->GetSRData()->_CarKeyStr_1_2, "11");
    EXPECT_EQ(decoder->GetSRData()->_Accelerator, "050");
    EXPECT_EQ(decoder->GetComSRStr, frame);
    // The platform is process-wide and decides how throttle and steering texts are read, so it is
    // put back for later tests.
    engine::Application::SetPlatform(engine::RuntimePlatform::Android);
}

}  // namespace
