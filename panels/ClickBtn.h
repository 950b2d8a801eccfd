#pragma once
// The older tap-and-hold brake button: three quick taps ask for a brake, a
// two-second hold after one tap asks for a release. Nothing creates it.
#include "engine/core/Component.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/UIEvent.h"

class ClickBtn : public engine::Component, public engine::IPointerDownHandler, public engine::IPointerUpHandler {
public:
    // true: brake, false: release.
    engine::UIEvent<bool> ClickBreakBtn;
    // A tap began (true, the count before it) or the count was reset (false, 0).
    engine::UIEvent<bool, float> StartBreak;
    float delay = 2.0f;
    float onceTime = 0.5f;
    bool isDown = false;
    // Game time of the last pointer down.
    float lastIsDownTime = 0;
    int ClickNum = 0;
    float lastTime = 0;
    bool _isLongClick = false;
    bool _threeClick = false;
    bool _break = true;

    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;

protected:
    void Update() override;
};
