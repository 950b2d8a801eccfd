#pragma once
// Touches, mouse and keys, injected by the app (host messages, a window, a
// test) and read by components. Injection may come from any thread: events
// queue and take effect at the next NewFrame, which the loop runs at the
// start of each frame once Attach(loop) was called. Readers see one
// consistent state for the whole frame.
//
// Touch phases across frames: Began on the frame a finger goes down, then
// Moved (position changed since the last frame) or Stationary, then Ended
// (or Canceled) for one frame, after which the touch is gone. A finger that
// goes down and up before a frame starts still shows Began, then Ended on
// the following frame, so no tap is lost.
#include <vector>

#include "engine/input/KeyCode.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

class Loop;

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = -1;
    Vector2 position;
    Vector2 rawPosition;      // where the finger went down
    Vector2 deltaPosition;    // since the last frame
    float deltaTime = 0.0f;   // since the touch last changed (unscaled)
    int tapCount = 0;
    TouchPhase phase = TouchPhase::Began;
};

class Input {
public:
    // Calls NewFrame at the start of every frame of `loop` (once per loop).
    // Returns the hook id for Detach.
    static int Attach(Loop& loop);
    static void Detach(Loop& loop, int id);
    // Advances one frame: applies queued events, updates phases and deltas.
    static void NewFrame();
    // Drops all state and queued events (tests).
    static void Reset();

    // Injection (any thread). Positions in screen pixels, origin bottom left.
    static void TouchDown(int fingerId, Vector2 position);
    static void TouchMove(int fingerId, Vector2 position);
    static void TouchUp(int fingerId, Vector2 position);
    static void TouchCancel(int fingerId);
    static void MouseMove(Vector2 position);
    static void MouseButton(int button, bool down);  // 0 left, 1 right, 2 middle
    static void MouseScroll(Vector2 delta);
    static void Key(KeyCode key, bool down);
    // When on, the left mouse button and mouse moves also drive touch 0.
    static void SetMouseAsTouch(bool on);
    static bool mouseAsTouch();

    // Reading (main thread).
    static int touchCount();
    static Touch GetTouch(int index);  // fingerId -1 when out of range
    static const std::vector<Touch>& touches();
    static bool touchSupported() { return true; }
    static Vector3 mousePosition();
    static Vector2 mouseScrollDelta();
    static bool mousePresent() { return true; }
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool anyKey();
    static bool anyKeyDown();

    // Two downs within this time and distance count as one more tap.
    static constexpr float kMultiTapSeconds = 0.5f;
    static constexpr float kMultiTapPixels = 40.0f;
};

}  // namespace engine
