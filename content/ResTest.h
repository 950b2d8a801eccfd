#pragma once
// Development helper: exercises the framework's resource loader once, before
// its first frame; returns the loader when destroyed.
#include "engine/core/Component.h"

class ResLoader;

class ResTest : public engine::Component {
public:
    ResLoader* loader = nullptr;  // lent by ResMgr while this lives

    void Start() override;
    void OnDestroy() override;
};
