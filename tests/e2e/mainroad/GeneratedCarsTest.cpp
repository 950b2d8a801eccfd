// The sample school with devicesim's generated cars (as `devicesim --cars N`
// runs it): the roster holds them, the screen joins every one, and their
// 10 Hz samples drive each car on its own loop.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/E2eGround.h"

namespace {

constexpr int kCars = 40;

class GeneratedCars : public E2eGround {
protected:
    GeneratedCars() : E2eGround("sample-school.json") {
        config_ = devicesim::ServiceScenario::WithGeneratedCars(config_, kCars);
    }
};

TEST_F(GeneratedCars, TheScreenJoinsEveryGeneratedCarAndItsSamplesDriveIt) {
    ASSERT_EQ(config_["roster"].size(), 2u + kCars);
    EXPECT_EQ(config_["sampleInterval"], 0.1);
    ASSERT_TRUE(StartGround());   // every roster car, generated ones included
    for (int i = 0; i < kCars; ++i) ASSERT_NE(Car(devicesim::ServiceScenario::GeneratedId(i)), nullptr) << i;

    // One second of the service: ten samples for every car.
    service().Tick(sim(), 1.0);
    auto onItsLoop = [&](int i) {
        CarController* car = Car(devicesim::ServiceScenario::GeneratedId(i));
        const auto& first = config_["tracks"][devicesim::ServiceScenario::GeneratedId(i)][0];
        const engine::Vector3 p = car->GetTransform()->Position();
        const float dx = p.x - first[0].get<float>(), dz = p.z - first[2].get<float>();
        // Within the loop's 2 m circle of its first point, on the ground.
        return std::abs(p.y) < 0.01f && dx * dx + dz * dz < 4.0f * 4.0f + 0.01f;
    };
    ASSERT_TRUE(StepUntil([&] {
        for (int i = 0; i < kCars; ++i)
            if (!onItsLoop(i)) return false;
        return true;
    }));
    for (int i = 0; i < kCars; ++i) {
        const std::string id = devicesim::ServiceScenario::GeneratedId(i);
        const StudentPageInfo* record = AllState::StudentPage.Find(id);
        ASSERT_NE(record, nullptr) << id;
        EXPECT_EQ(record->CarNumber, "粤B" + std::string(5 - std::to_string(i + 1).size(), '0') + std::to_string(i + 1));
    }
}

}  // namespace
