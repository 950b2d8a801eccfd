/*
 * Presses raise ClickNum while they follow each other quickly, and Update uses the time since the
 * last press to turn a long hold into a release request or to drop the count after an idle spell.
 */
#include "panels/ClickBtn.h"

#include "engine/app/Log.h"
#include "engine/core/Time.h"

void ClickBtn::OnPointerDown(engine::PointerEventData&) {
    isDown = true;
    const float now = static_cast<float>(engine::Time::GameTime());
    // With the default onceTime, taps at 0, 0.3 and 0.6 s bring the count to 3.
    if (now - lastIsDownTime < onceTime || ClickNum == 0) {
        StartBreak.Invoke(true, static_cast<float>(ClickNum));
        ClickNum += 1;
        engine::Log::Info("点击刹车次数=" + std::to_string(ClickNum));
        if (ClickNum > 2) {
            ClickBreakBtn.Invoke(true);
            ClickNum = 0;
        }
    }
    lastIsDownTime = now;
}

void ClickBtn::OnPointerUp(engine::PointerEventData&) { isDown = false; }

void ClickBtn::Update() {
    const float now = static_cast<float>(engine::Time::GameTime());
    if (isDown) {
        if (now - lastIsDownTime > delay && ClickNum == 1) {
            ClickBreakBtn.Invoke(false);
            lastIsDownTime = now;
            ClickNum = 0;
        }
    } else if (now - lastIsDownTime > 1.5f) {
        ClickNum = 0;
        StartBreak.Invoke(false, 0.0f);
    }
}
