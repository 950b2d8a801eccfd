#pragma once
// A fresh loop on a manual clock per test, with helpers that step frames
// while work on other threads (HTTP, package reads) finishes.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "engine/app/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/SceneObject.h"

class ManagerTest : public testing::Test {
protected:
    ManagerTest() { engine::Log::SetStderr(false); }

    void Frame(float dt = 1.0f / 30.0f) { loop.Step(dt); }
    void Frames(int n, float dt = 1.0f / 30.0f) {
        for (int i = 0; i < n; ++i) loop.Step(dt);
    }
    // Steps frames (short real pauses between them) until `done` or 5 s of real time.
    bool StepUntil(const std::function<bool()>& done, float dt = 1.0f / 30.0f) {
        return loop.StepUntilReal(done, dt, 5.0);
    }

    engine::Loop loop{engine::ManualClock{}};
};
