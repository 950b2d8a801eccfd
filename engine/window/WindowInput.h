#pragma once
// A desktop mouse as the touch screen the map expects: the left button is
// finger 0 (orbit, tap), the right button drags two fingers together (pan),
// and the wheel becomes a short two-finger pinch around the cursor (zoom).
// Window coordinates (origin top-left, window units) become screen pixels
// (origin bottom-left, framebuffer pixels). Everything goes through
// engine::Input; call Frame() once per frame, before the loop's step.
#include "engine/math/Vector2.h"

namespace engine::window {

class WindowInput {
public:
    // Finger ids of the synthetic two-finger gestures.
    static constexpr int kPinchFingerA = 100;
    static constexpr int kPinchFingerB = 101;
    // Half the distance between the two fingers when a gesture starts.
    static constexpr float kHalfSpan = 60.0f;
    // Pixels each finger moves per frame and wheel step.
    static constexpr float kPinchStep = 12.0f;
    // Frames without wheel movement before the pinch lifts.
    static constexpr int kPinchIdleFrames = 3;

    WindowInput();

    void SetSize(int windowWidth, int windowHeight, int framebufferWidth, int framebufferHeight);
    void CursorMoved(double x, double y);
    // 0 left, 1 right, 2 middle.
    void Button(int button, bool down);
    // Positive: away from the user (zoom in).
    void Scrolled(double steps);
    // Advances the pinch; once a frame.
    void Frame();

    bool pinching() const { return pinch_ != Pinch::None; }
    bool panning() const { return panning_; }
    Vector2 cursor() const { return cursor_; }

private:
    enum class Pinch { None, Down, Moving };
    Vector2 ToScreen(double x, double y) const;
    void LiftPinch();

    float scaleX_ = 1, scaleY_ = 1;
    int height_ = 0;  // framebuffer pixels
    Vector2 cursor_;
    bool panning_ = false;
    Pinch pinch_ = Pinch::None;
    Vector2 pinchCentre_;
    float pinchSpan_ = kHalfSpan;
    double pendingSteps_ = 0;
    int idleFrames_ = 0;
};

}  // namespace engine::window
