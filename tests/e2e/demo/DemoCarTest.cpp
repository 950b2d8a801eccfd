// The demo as a coach sees it: the sample school's service streams its cars'
// motion samples with their car state, and the small map of a car shows what
// that car is doing (speed, gear, engine speed, training mode) and its graded
// evaluation tiles; the overview button waits for the ground.
#include <chrono>
#include <cmath>
#include <string>

#include "devicesim/PanelService.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "tests/e2e/E2eGround.h"

namespace {

class DemoCar : public E2eGround {
protected:
    DemoCar() : E2eGround("sample-school.json") {}

    void SetUp() override {
        E2eGround::SetUp();
        Serve();
        panelService_ = std::make_unique<devicesim::PanelService>(config_.value("panel", nlohmann::json::object()));
        panelService_->Install(sim());
        start_ = std::chrono::steady_clock::now();
    }

    // Frames until `done`, the service streaming its tracks (as the program
    // does every 50 ms) and answering brake instructions meanwhile.
    bool Until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        return StepUntil(
            [&] {
                const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
                service().Tick(sim(), seconds);
                panelService_->Tick(sim(), seconds);
                return done();
            },
            limit);
    }

    std::string Text(engine::SceneObject* root, const std::string& path) {
        engine::Transform* t = root ? root->GetTransform()->Find(path) : nullptr;
        auto* text = t ? t->Owner()->GetComponent<engine::Text>() : nullptr;
        return text ? text->text : "<missing " + path + ">";
    }
    std::string Strip(const std::string& path) { return Text(panel_->_showMessage.Get(), path); }
    std::string Detail(const std::string& path) { return Text(panel_->_details.Get(), path); }
    std::string TileMark(const std::string& path) {
        engine::Transform* t = panel_->_details->GetTransform()->Find(path);
        auto* image = t ? t->Owner()->GetComponent<engine::Image>() : nullptr;
        return image && image->sprite() ? image->sprite()->name : "";
    }

    void Open(const std::string& id) {
        CarController* car = Car(id);
        ASSERT_NE(car, nullptr);
        ASSERT_NE(car->canvas.Get(), nullptr);
        auto* button = car->canvas->Find("ImageMoby")->Owner()->GetComponent<engine::Button>();
        ASSERT_NE(button, nullptr);
        button->onClick.Invoke();
        ASSERT_TRUE(Until([&] {
            return AllState::_currentMap == ESenceInfo::smallMap && AllState::_currentStudentDeviceID == id;
        }));
    }

    std::unique_ptr<devicesim::PanelService> panelService_;
    std::chrono::steady_clock::time_point start_;
};

TEST_F(DemoCar, TheOverviewButtonWaitsForTheMap) {
    nlohmann::json start = {{"drivingSchoolId", config_.value("school", "")},
                            {"coachId", config_.value("coach", "")},
                            {"server_env", 0},
                            {"robotId", ""},
                            {"liveBroadcast", "0"}};
    SendHost("OnSchoolConfigInfo", start.dump());
    int frames = 0;
    ASSERT_TRUE(Until([&] {
        ++frames;
        EXPECT_FALSE(panel_->_norrow->ActiveSelf()) << "overview button before the ground stands, frame " << frames;
        return Built();
    }));
    EXPECT_GT(frames, 1);
    // The roster after loading ends the loading screen; the button comes with the map.
    ASSERT_TRUE(Until([&] { return panel_->_norrow->ActiveSelf(); }));
    EXPECT_EQ(AllState::_currentMap, ESenceInfo::bigMap);
}

TEST_F(DemoCar, TheSmallMapShowsTheCarsLiveStateAndGradedCourses) {
    ASSERT_TRUE(StartGround());
    Open("DEV101");
    // DEV101 drives its loop at 1 m a sample, 0.2 s apart, in second gear.
    ASSERT_TRUE(Until([&] { return Strip("sudu/Text") == "18km/h"; })) << Strip("sudu/Text");
    EXPECT_EQ(Strip("dangwei/Text"), "2档");
    EXPECT_EQ(Strip("zhuansu/Text"), "1520转");
    EXPECT_EQ(Strip("shousha/Text"), "放下");
    EXPECT_EQ(Strip("shache/Text"), " 通/关");
    // The training mode by the school's own name for it, not a key.
    ASSERT_TRUE(Until([&] { return Detail("Back/moshi") == "练习模式"; })) << Detail("Back/moshi");

    // Evaluations of U101: side parking excellent, right-angle turn good.
    ASSERT_TRUE(Until([&] { return Detail("Back/imceFang/ceFang") == "优秀"; })) << Detail("Back/imceFang/ceFang");
    EXPECT_EQ(TileMark("Back/imceFang"), "youxiu");
    EXPECT_EQ(TileMark("Back/imzhiJiao"), "lianghao");
    EXPECT_EQ(TileMark("Back/imquXian"), "weikaishi");
    auto* tile = panel_->_details->GetTransform()->Find("Back/imceFang")->Owner()->GetComponent<engine::Image>();
    const engine::Color green = tile->sprite()->texture()->GetPixel(0, 0);
    EXPECT_GT(green.g, green.r + 0.2f) << "the excellent mark is green";

    // The loop turns left at its corners: the wheel shows it, the left indicator before it.
    bool turned = false, signalled = false;
    Until([&] {
        signalled = signalled || panel_->zuodeng->ActiveSelf();
        turned = turned || Strip("fxp/Text").rfind("左", 0) == 0;
        return turned && signalled;
    });
    EXPECT_TRUE(signalled);
    EXPECT_TRUE(turned) << Strip("fxp/Text");
}

}  // namespace
