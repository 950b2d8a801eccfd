// The daily outside-temperature request against a plain-http loopback stub.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "devicesim/Server.h"
#include "engine/app/Log.h"
#include "engine/app/Preferences.h"
#include "engine/app/Settings.h"
#include "engine/core/Loop.h"
#include "engine/http/HttpClient.h"
#include "tests/engine/vehicle/TestCar.h"
#include "vehicle/car/CarManager.h"

using namespace qorvi::Car;
using qorvi::Manager::CarManager;

namespace {

// The test looks for this text in the request query and in the log, so it must be one that no
// other log line would contain by chance.
const std::string kKey = "0123456789abcdef0123456789abcdef";

// Both arguments are raw JSON, so the caller supplies the quotes and can also pass a non-string.
// Reply("\"23\"", "null") gives {"HeWeather6":[{"now":{"tmp":"23"},"update":{"loc":null}}]}.
std::string Reply(const std::string& tmp, const std::string& loc = "\"2026-12-26 10:45\"") {
    return R"({"HeWeather6":[{"now":{"tmp":)" + tmp + R"(},"update":{"loc":)" + loc + "}}]}";
}

class Temperature : public testing::Test {
protected:
    Temperature() {
        engine::Log::SetStderr(false);
        // The process id in the name keeps test processes that run side by side from sharing one
        // preferences file.
        prefs = std::filesystem::temp_directory_path() / ("gs-veh-prefs-" + std::to_string(::getpid()) + ".json");
        std::filesystem::remove(prefs);
        engine::Preferences::UseFile(prefs.string());
        // The day is pinned to the one in the default reply's loc, so the result does not depend
        // on when the test runs.
        CarModel::SetTodaySource([] { return std::string("2026-12-26"); });
        // The handler reads `reply` when a request arrives, so a test may replace the text after
        // construction, as long as it does so before Ask.
        server.Handle("GET", "/s6/weather/now", [this](const devicesim::RecordedRequest&) {
            devicesim::HttpReply r;
            r.body = reply;
            r.contentType = "application/json";
            return r;
        });
        auto& s = engine::Settings::Main();
        s.Set(CarModel::kWeatherUrlSetting, server.HttpUrl());
        s.Set(CarModel::kWeatherKeySetting, kKey);
        car = testcar::Car();
        // The model is reached through the manager's current car, so Init has to come first.
        CarManager::Instance().Init(CarConfigModel{}, car);
        model = CarManager::Instance().GetCurCarControl()->Model();
    }
    // Settings, the day source and the manager outlive the fixture, so each is undone here, while
    // the loop and the server members still exist.
    ~Temperature() override {
        CarManager::Instance().Dispose();
        engine::Settings::Main().Remove(CarModel::kWeatherUrlSetting);
        engine::Settings::Main().Remove(CarModel::kWeatherKeySetting);
        CarModel::SetTodaySource({});
        std::filesystem::remove(prefs);
    }
    // Steps frames until the stub has answered `n` requests and the reply was handled.
    void Ask(std::size_t n) {
        // n is the total since the fixture was built, not the number of new requests: a second
        // call passes 2.
        model->ShowTemperature();
        // The reply comes from a real socket: frames until it was handled (at most 5 s).
        loop.StepUntilReal([&] { return server.RequestCount() >= n && handled(); }, 1.0f / 30, 5.0);
        // The request count can reach n while the client is still busy with the reply. This gives
        // it up to 20 more frames with 5 ms of real time each, then goes on regardless.
        for (int i = 0; i < 20 && engine::HttpClient::Shared().InFlight() > 0; ++i) {
            loop.Step(1.0f / 30);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        loop.Step(1.0f / 30);
    }
    // The stub's count only shows that a request arrived. Tests replace this with a condition that
    // shows the reply's effect; the default accepts the count alone.
    std::function<bool()> handled = [] { return true; };

    engine::Loop loop{engine::ManualClock{}};
    devicesim::Server server;
    std::string reply = Reply("\"23\"");
    std::filesystem::path prefs;
    engine::SceneObject* car = nullptr;
    CarModel* model = nullptr;
};

TEST_F(Temperature, OncePerDayAndTheKeyStaysOutOfTheLog) {
    engine::LogCapture log;
    // The temperature starts at 0, so any other value means the reply was applied.
    handled = [&] { return model->ConfigModel().carInfo.temperature != 0; };
    Ask(1);
    EXPECT_FLOAT_EQ(model->ConfigModel().carInfo.temperature, 23.0f);
    // The day is stored under this key, without the time of day and without the reading.
    EXPECT_EQ(engine::Preferences::GetString("carTemperature"), "2026-12-26");
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(server.Requests()[0].query, "location=auto_ip&key=" + kKey);
    // The log carries the address up to the path, followed by four blanks; the query with the key
    // was checked at the stub above.
    EXPECT_TRUE(log.Contains(server.HttpUrl("/s6/weather/now") + "    "));
    EXPECT_FALSE(log.Contains(kKey));
    model->ShowTemperature();  // the same day: nothing is sent
    loop.StepFor(0.5f);
    EXPECT_EQ(server.RequestCount(), 1u);
}

// The name becomes the test's suffix, so it must be unique and made of letters and digits. The
// body is the whole response text.
struct BadReply {
    const char* name;
    std::string body;
};
class TemperatureFailures : public Temperature, public testing::WithParamInterface<BadReply> {};

TEST_P(TemperatureFailures, ChangeNothingAndAskAgainNextTime) {
    reply = GetParam().body;
    engine::LogCapture log;
    // A rejected reply changes no value, so the log line is the sign that it was handled.
    handled = [&] { return log.Contains("weather reply not usable"); };
    Ask(1);
    EXPECT_TRUE(log.Contains("weather reply not usable"));
    EXPECT_FLOAT_EQ(model->ConfigModel().carInfo.temperature, 0.0f);
    EXPECT_FALSE(engine::Preferences::HasKey("carTemperature"));
    // The log condition already holds from the first round, so this wait ends on the second
    // request. That request is sent only if the failure did not count as today's reading.
    Ask(2);
    EXPECT_EQ(server.RequestCount(), 2u);
}

// The cases lack the temperature, carry one that is no number or is empty, carry a good
// temperature without a date, or are not JSON at all.
INSTANTIATE_TEST_SUITE_P(Replies, TemperatureFailures,
                         testing::Values(BadReply{"NoTemperature", R"({"HeWeather6":[{"update":{"loc":"2026-12-26"}}]})"},
                                         BadReply{"NotANumber", Reply("\"warm\"")},
                                         BadReply{"EmptyText", Reply("\"\"")},
                                         BadReply{"NoDate", Reply("\"23\"", "null")},
                                         BadReply{"NotJson", "<html>"}),
                         [](const testing::TestParamInfo<BadReply>& info) { return std::string(info.param.name); });

// The key setting is replaced after the car was made, so this passes only if the settings are read
// when the temperature is asked for.
TEST_F(Temperature, NotConfiguredSendsNothing) {
    engine::Settings::Main().Set(CarModel::kWeatherKeySetting, "");
    engine::LogCapture log;
    model->ShowTemperature();
    loop.StepFor(0.3f);
    EXPECT_EQ(log.Count("weather service not configured"), 1u);
    EXPECT_EQ(server.RequestCount(), 0u);
}

}  // namespace
