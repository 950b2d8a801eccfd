/*
 * Gives core tests a loop whose clock moves only by hand, and a component that journals its
 * lifecycle calls so that their order can be compared with a list. The journal is static and
 * outlives each test, so a test has to clear it before the calls it checks.
 */
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/Log.h"
#include "engine/core/Component.h"
#include "engine/core/Loop.h"
#include "engine/core/SceneObject.h"

// A fresh loop on a manual clock for each test.
class CoreTest : public testing::Test {
protected:
    CoreTest() { engine::Log::SetStderr(false); }
    engine::Loop loop{engine::ManualClock{}};
};

// Writes "<id>:<hook>" for every lifecycle call into a shared journal.
class Recorder : public engine::Component {
public:
    static std::vector<std::string>& Journal() {
        static std::vector<std::string> j;
        return j;
    }
    std::string id = "?";
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override {
        Note("Update");
        // Runs after the note, so whatever the callback sets off is journalled after this Update.
        if (onUpdate) onUpdate(this);
    }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    std::function<void(Recorder*)> onUpdate;

private:
    void Note(const char* hook) { Journal().push_back(id + ":" + hook); }
};
