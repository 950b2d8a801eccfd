/*
 * Queues raw touch, mouse and key events and turns them, once a frame, into the state the getters
 * report. The event functions only push under the queue mutex; NewFrame drains the queue and
 * applies it to touches, buttons and keys. That state has no lock, so NewFrame, Reset and the
 * getters belong on the main thread. An event that would hide a touch phase from the game is put
 * back for the next frame.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <set>

#include "engine/core/Loop.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

enum class Kind { TouchDown, TouchMove, TouchUp, TouchCancel, MouseMove, MouseButton, Scroll, Key };

struct RawEvent {
    Kind kind;
    int id = 0;  // finger, button or key
    Vector2 v;
    bool down = false;
};

// Where and when the last touch was lifted. The far-past time makes the first touch start a new
// tap count.
struct LastTap {
    Vector2 position;
    double time = -1e9;
    int count = 0;
};

struct State {
    std::mutex queueMutex;
    std::deque<RawEvent> queue;
    bool mouseAsTouch = false;  // guarded by queueMutex

    // Main-thread state below.
    std::vector<Touch> touches;
    // Runs parallel to touches: every push, erase and clear must be done on both.
    std::vector<double> touchChanged;  // unscaled time of the touch's last change, by index
    LastTap lastTap;
    Vector2 mouse;
    Vector2 scroll;
    bool buttons[3] = {false, false, false};
    bool buttonsDown[3] = {false, false, false};
    bool buttonsUp[3] = {false, false, false};
    std::set<int> keys, keysDown, keysUp;
};

// Never deleted, so a late call during static destruction still finds live state.
State& S() {
    static State* s = new State();
    return *s;
}

void Push(RawEvent e) {
    auto& s = S();
    std::lock_guard lock(s.queueMutex);
    s.queue.push_back(e);
}

// Also finds ended and canceled touches, which stay listed until the next frame; callers must
// check the phase.
int FindTouch(int fingerId) {
    auto& t = S().touches;
    for (std::size_t i = 0; i < t.size(); ++i)
        if (t[i].fingerId == fingerId) return static_cast<int>(i);
    return -1;
}

// Applies one event; false when it must wait for the next frame.
bool Apply(const RawEvent& e, double now) {
    auto& s = S();
    switch (e.kind) {
        case Kind::TouchDown: {
            int i = FindTouch(e.id);
            if (i >= 0) {
                // The finger was lifted in this same frame. The new press waits until NewFrame has
                // removed the old touch, so Ended can be seen.
                if (s.touches[i].phase == TouchPhase::Ended || s.touches[i].phase == TouchPhase::Canceled) return false;
                return true;  // already down: ignore the repeat
            }
            Touch t;
            t.fingerId = e.id;
            t.position = t.rawPosition = e.v;
            t.phase = TouchPhase::Began;
            // Measured from the last lift, not the last press. A near, quick press after a tap
            // with count 1 gets count 2; otherwise counting restarts at 1.
            bool near = Vector2::Distance(e.v, s.lastTap.position) <= Input::kMultiTapPixels;
            t.tapCount = (near && now - s.lastTap.time <= Input::kMultiTapSeconds) ? s.lastTap.count + 1 : 1;
            s.touches.push_back(t);
            s.touchChanged.push_back(now);
            return true;
        }
        case Kind::TouchMove: {
            int i = FindTouch(e.id);
            if (i < 0) return true;
            Touch& t = s.touches[i];
            if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) return true;
            // Moves within a frame add up: from (0,0) to (3,0) to (5,0) gives a delta of (5,0).
            t.deltaPosition += e.v - t.position;
            t.position = e.v;
            // A touch that moves in its first frame stays Began; position and delta still carry
            // the move.
            if (t.phase != TouchPhase::Began) t.phase = TouchPhase::Moved;
            return true;
        }
        case Kind::TouchUp:
        case Kind::TouchCancel: {
            int i = FindTouch(e.id);
            if (i < 0) return true;
            Touch& t = s.touches[i];
            if (t.phase == TouchPhase::Began) return false;  // let Began be seen for one frame
            if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) return true;
            if (e.kind == Kind::TouchUp) {
                t.deltaPosition += e.v - t.position;
                t.position = e.v;
                t.phase = TouchPhase::Ended;
                // Only a real lift is stored; a canceled touch leaves the previous tap in place.
                s.lastTap = LastTap{t.position, now, t.tapCount};
            } else {
                t.phase = TouchPhase::Canceled;
            }
            return true;
        }
        case Kind::MouseMove: s.mouse = e.v; return true;
        case Kind::MouseButton:
            if (e.id < 0 || e.id > 2) return true;
            // A repeated state makes no edge. A press and release within one frame sets both the
            // down and the up flag.
            if (s.buttons[e.id] == e.down) return true;
            s.buttons[e.id] = e.down;
            (e.down ? s.buttonsDown : s.buttonsUp)[e.id] = true;
            return true;
        case Kind::Scroll: s.scroll += e.v; return true;
        case Kind::Key:
            if (e.down) {
                // The insert fails for a key already held, so auto-repeat does not count as a new
                // press.
                if (s.keys.insert(e.id).second) s.keysDown.insert(e.id);
            } else if (s.keys.erase(e.id)) {
                s.keysUp.insert(e.id);
            }
            return true;
    }
    return true;
}

}  // namespace

int Input::Attach(Loop& loop) { return loop.BeginFrame().Add([] { NewFrame(); }); }
void Input::Detach(Loop& loop, int id) { loop.BeginFrame().Remove(id); }

// The order matters: last frame's edges are cleared before new events set theirs, and stale
// touches go before a waiting press of the same finger is retried.
void Input::NewFrame() {
    auto& s = S();
    const double now = Time::UnscaledTime();
    // Last frame's ended touches are gone; the others start the frame still.
    for (std::size_t i = s.touches.size(); i-- > 0;) {
        // Walking from the back keeps the indices still to be visited valid after an erase.
        auto phase = s.touches[i].phase;
        if (phase == TouchPhase::Ended || phase == TouchPhase::Canceled) {
            s.touches.erase(s.touches.begin() + static_cast<std::ptrdiff_t>(i));
            s.touchChanged.erase(s.touchChanged.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    // Matches touches by index: from here to the end of the frame touches are only appended.
    std::vector<Vector2> before;
    for (auto& t : s.touches) {
        before.push_back(t.position);
        t.deltaPosition = Vector2::Zero();
        t.phase = TouchPhase::Stationary;
    }
    s.scroll = Vector2::Zero();
    for (int b = 0; b < 3; ++b) s.buttonsDown[b] = s.buttonsUp[b] = false;
    s.keysDown.clear();
    s.keysUp.clear();

    std::deque<RawEvent> events;
    bool mouseAsTouch;
    {
        // Swapping keeps the lock short; events pushed after this wait for the next frame.
        std::lock_guard lock(s.queueMutex);
        events.swap(s.queue);
        mouseAsTouch = s.mouseAsTouch;
    }
    // The mouse drives touch 0 when asked to.
    if (mouseAsTouch) {
        std::deque<RawEvent> mapped;
        // Local copies, since the stored mouse state changes only when the events are applied
        // below. Move to (10,10), press, move to (20,10) yields TouchDown at (10,10), then
        // TouchMove to (20,10).
        bool held = s.buttons[0];
        Vector2 at = s.mouse;
        for (auto& e : events) {
            // The mouse event itself is kept, so the button and position getters work as before.
            mapped.push_back(e);
            if (e.kind == Kind::MouseMove) {
                at = e.v;
                if (held) mapped.push_back(RawEvent{Kind::TouchMove, 0, at, false});
            } else if (e.kind == Kind::MouseButton && e.id == 0 && e.down != held) {
                held = e.down;
                mapped.push_back(RawEvent{held ? Kind::TouchDown : Kind::TouchUp, 0, at, held});
            }
        }
        events.swap(mapped);
    }

    std::deque<RawEvent> later;
    std::set<int> waiting;  // fingers whose events wait for the next frame, to keep their order
    for (auto& e : events) {
        bool touch = e.kind == Kind::TouchDown || e.kind == Kind::TouchMove || e.kind == Kind::TouchUp ||
                     e.kind == Kind::TouchCancel;
        // Down, up, down of one finger in a single frame takes three: Began, then Ended, then
        // Began again.
        if (touch && waiting.count(e.id)) {
            later.push_back(e);
            continue;
        }
        if (!Apply(e, now)) {
            later.push_back(e);
            if (touch) waiting.insert(e.id);
        }
    }
    if (!later.empty()) {
        std::lock_guard lock(s.queueMutex);
        // At the front, ahead of anything pushed meanwhile, so order holds. Touches made from the
        // mouse are not mapped twice, as only mouse events are mapped.
        s.queue.insert(s.queue.begin(), later.begin(), later.end());
    }

    for (std::size_t i = 0; i < s.touches.size(); ++i) {
        Touch& t = s.touches[i];
        // Touches added this frame have no entry in before, hence the index check.
        if (t.phase == TouchPhase::Moved && i < before.size() && t.position.x == before[i].x &&
            t.position.y == before[i].y)
            t.phase = TouchPhase::Stationary;  // moved away and back within the frame
        if (t.phase != TouchPhase::Stationary) {
            // Time since the last change: changed at 1.00 and moved at 1.05 gives 0.05, and a new
            // touch gives 0. A stationary touch keeps its earlier value.
            t.deltaTime = static_cast<float>(now - s.touchChanged[i]);
            s.touchChanged[i] = now;
        }
    }
}

// Drops held buttons and keys without reporting them as released.
void Input::Reset() {
    auto& s = S();
    {
        std::lock_guard lock(s.queueMutex);
        s.queue.clear();
        s.mouseAsTouch = false;
    }
    s.touches.clear();
    s.touchChanged.clear();
    s.lastTap = LastTap{};
    s.mouse = s.scroll = Vector2::Zero();
    for (int b = 0; b < 3; ++b) s.buttons[b] = s.buttonsDown[b] = s.buttonsUp[b] = false;
    s.keys.clear();
    s.keysDown.clear();
    s.keysUp.clear();
}

void Input::TouchDown(int fingerId, Vector2 p) { Push({Kind::TouchDown, fingerId, p, true}); }
void Input::TouchMove(int fingerId, Vector2 p) { Push({Kind::TouchMove, fingerId, p, true}); }
void Input::TouchUp(int fingerId, Vector2 p) { Push({Kind::TouchUp, fingerId, p, false}); }
// Needs no position; the touch stays where it last was.
void Input::TouchCancel(int fingerId) { Push({Kind::TouchCancel, fingerId, {}, false}); }
void Input::MouseMove(Vector2 p) { Push({Kind::MouseMove, 0, p, false}); }
void Input::MouseButton(int button, bool down) { Push({Kind::MouseButton, button, {}, down}); }
void Input::MouseScroll(Vector2 d) { Push({Kind::Scroll, 0, d, false}); }
void Input::Key(KeyCode key, bool down) { Push({Kind::Key, static_cast<int>(key), {}, down}); }

// Takes effect at the next NewFrame, which reads the flag together with the queue.
void Input::SetMouseAsTouch(bool on) {
    std::lock_guard lock(S().queueMutex);
    S().mouseAsTouch = on;
}

bool Input::mouseAsTouch() {
    std::lock_guard lock(S().queueMutex);
    return S().mouseAsTouch;
}

// Includes touches that ended or were canceled this frame.
int Input::touchCount() { return static_cast<int>(S().touches.size()); }

// An index out of range gives a default Touch.
Touch Input::GetTouch(int index) {
    auto& t = S().touches;
    if (index < 0 || index >= static_cast<int>(t.size())) return Touch{};
    return t[static_cast<std::size_t>(index)];
}

// Refers to the live list, which the next NewFrame changes; copy it to keep a snapshot.
const std::vector<Touch>& Input::touches() { return S().touches; }
Vector3 Input::mousePosition() { return Vector3(S().mouse); }
Vector2 Input::mouseScrollDelta() { return S().scroll; }

bool Input::GetMouseButton(int b) { return b >= 0 && b < 3 && S().buttons[b]; }
bool Input::GetMouseButtonDown(int b) { return b >= 0 && b < 3 && S().buttonsDown[b]; }
bool Input::GetMouseButtonUp(int b) { return b >= 0 && b < 3 && S().buttonsUp[b]; }

namespace {
// Button index 0 to 2 for a mouse key code, or -1 for any other key. Relies on the mouse codes
// being consecutive.
int MouseKey(KeyCode key) {
    int k = static_cast<int>(key);
    return k >= static_cast<int>(KeyCode::Mouse0) && k <= static_cast<int>(KeyCode::Mouse2)
               ? k - static_cast<int>(KeyCode::Mouse0)
               : -1;
}
}  // namespace

bool Input::GetKey(KeyCode key) {
    int m = MouseKey(key);
    return m >= 0 ? GetMouseButton(m) : S().keys.count(static_cast<int>(key)) != 0;
}
bool Input::GetKeyDown(KeyCode key) {
    int m = MouseKey(key);
    return m >= 0 ? GetMouseButtonDown(m) : S().keysDown.count(static_cast<int>(key)) != 0;
}
bool Input::GetKeyUp(KeyCode key) {
    int m = MouseKey(key);
    return m >= 0 ? GetMouseButtonUp(m) : S().keysUp.count(static_cast<int>(key)) != 0;
}

// Counts held keys and mouse buttons; touches do not count.
bool Input::anyKey() {
    auto& s = S();
    return !s.keys.empty() || s.buttons[0] || s.buttons[1] || s.buttons[2];
}

// True only during the frame in which a press was applied.
bool Input::anyKeyDown() {
    auto& s = S();
    return !s.keysDown.empty() || s.buttonsDown[0] || s.buttonsDown[1] || s.buttonsDown[2];
}

}  // namespace engine
