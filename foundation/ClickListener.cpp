/*
 * Turns a pointer click into up to three immediate calls and, when a double-click action is set, a
 * single-or-double decision. That decision is spread over several clicks and a timer: a first
 * click starts the timer, and a second one within the window cancels it. The throttle runs on game
 * time, the decision on real time.
 */
#include "foundation/ClickListener.h"

#include <stdexcept>

#include "engine/app/Log.h"
#include "engine/core/Time.h"
#include "foundation/TimerUtil.h"

namespace qorvi::Util {

ClickListener* ClickListener::Get(engine::SceneObject* go, float safeTime) {
    if (!go) throw std::invalid_argument("ClickListener::Get: no object");
    auto* listener = go->GetOrAddComponent<ClickListener>();
    listener->safeTime = safeTime;
    // Back-dated by the full interval: at 12 s with a safeTime of 2 this stores 10, and 12 - 10
    // already meets the limit.
    listener->lastClickTime = static_cast<float>(engine::Time::GameTime()) - safeTime;
    return listener;
}

void ClickListener::OnDoubleClick(qorvi::Delegate<void(engine::SceneObject*)> onDoubleClick,
                                  qorvi::Delegate<void(engine::SceneObject*)> onClick) {
    onDoubleClickAction = std::move(onDoubleClick);
    // The parameter hides the member onClick; its action goes to the delayed single click, not to
    // the throttled field.
    onOnceClickAction = std::move(onClick);
}

void ClickListener::OnPointerClick(engine::PointerEventData& eventData) {
    engine::SceneObject* self = Owner();
    const float gameNow = static_cast<float>(engine::Time::GameTime());
    if (onClick && gameNow - lastClickTime >= safeTime) {
        onClick(self);
        lastClickTime = gameNow;
    }
    if (onClickAction) onClickAction();
    if (onClickCarryEventData) onClickCarryEventData(self, eventData);
    if (!onDoubleClickAction) return;

    const float now = static_cast<float>(engine::Time::RealtimeSinceStartup());
    _clickCount += 1;
    const bool inWindow = now - _lastClickedTime <= clickedInterval;
    if (inWindow && _lastClickObject.Get() == self) {
        if (_clickCount >= 2) {
            // Dropping the pending timer keeps the first click from being reported as a single one
            // too. With a window of 0.5, clicks at 10.0 and 10.3 get here with a count of 2.
            TimerUtil::DelTimer(self->Name());
            _clickCount = 0;
            engine::Log::Info("ClickListener 触发双击");
            onDoubleClickAction(self);
        }
        _lastClickObject = self;
        _lastClickedTime = now;
        return;
    }

    // The completion may come after this listener is gone; it then does nothing.
    auto timer = TimerUtil::AddTimer(clickedInterval, self->Name(), false, true);
    if (!inWindow) {
        timer->OnCompleted([weak = engine::Weak(this)] {
            ClickListener* me = weak.Get();
            if (!me) return;
            if (me->_clickCount == 1) {
                me->_clickCount = 0;
                engine::Log::Info("ClickListener 触发单击");
                if (me->onOnceClickAction) me->onOnceClickAction(me->Owner());
            } else if (me->_clickCount > 2) {
                me->_clickCount = 0;
            }
        });
    } else {
        // Reached when the window is still open but the last clicked object is not this one, as
        // for a first click within half a second of startup; counting restarts at 1.
        _clickCount = 1;
        timer->OnCompleted([weak = engine::Weak(this)] {
            ClickListener* me = weak.Get();
            if (!me) return;
            if (me->_clickCount == 1) {
                engine::Log::Info("ClickListener 触发单击");
                if (me->onOnceClickAction) me->onOnceClickAction(me->Owner());
            }
            me->_clickCount = 0;
        });
    }
    _lastClickObject = self;
    _lastClickedTime = now;
}

}  // namespace qorvi::Util
