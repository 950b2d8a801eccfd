/*
 * Translates mouse events into screen positions and synthetic touches. Panning and the wheel pinch
 * use the same two finger ids, so at most one of them has fingers down at a time. Button and
 * Scrolled start a gesture at the cursor, CursorMoved drags a pan, and Frame plays out the queued
 * wheel steps and finally lifts the pinch.
 */
#include "engine/window/WindowInput.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"

namespace engine::window {

WindowInput::WindowInput() { Input::SetMouseAsTouch(true); }

void WindowInput::SetSize(int windowWidth, int windowHeight, int framebufferWidth, int framebufferHeight) {
    scaleX_ = windowWidth > 0 ? static_cast<float>(framebufferWidth) / static_cast<float>(windowWidth) : 1.0f;
    scaleY_ = windowHeight > 0 ? static_cast<float>(framebufferHeight) / static_cast<float>(windowHeight) : 1.0f;
    height_ = framebufferHeight;
}

// Scales to pixels and flips y. With an 800x600 window on a 1600x1200 framebuffer, (100, 50)
// becomes (200, 1100).
Vector2 WindowInput::ToScreen(double x, double y) const {
    return {static_cast<float>(x) * scaleX_, static_cast<float>(height_) - static_cast<float>(y) * scaleY_};
}

void WindowInput::CursorMoved(double x, double y) {
    const Vector2 p = ToScreen(x, y);
    const Vector2 delta = p - cursor_;
    cursor_ = p;
    Input::MouseMove(p);
    if (panning_) {
        pinchCentre_ = pinchCentre_ + delta;
        Input::TouchMove(kPinchFingerA, pinchCentre_ - Vector2(kHalfSpan, 0));
        Input::TouchMove(kPinchFingerB, pinchCentre_ + Vector2(kHalfSpan, 0));
    }
}

void WindowInput::Button(int button, bool down) {
    Input::MouseButton(button, down);
    if (button != 1) return;
    if (down && !panning_) {
        // A pinch still in progress holds the same finger ids and must lift before they go down
        // again.
        if (pinch_ != Pinch::None) LiftPinch();
        panning_ = true;
        pinchCentre_ = cursor_;
        Input::TouchDown(kPinchFingerA, pinchCentre_ - Vector2(kHalfSpan, 0));
        Input::TouchDown(kPinchFingerB, pinchCentre_ + Vector2(kHalfSpan, 0));
    } else if (!down && panning_) {
        panning_ = false;
        Input::TouchUp(kPinchFingerA, pinchCentre_ - Vector2(kHalfSpan, 0));
        Input::TouchUp(kPinchFingerB, pinchCentre_ + Vector2(kHalfSpan, 0));
    }
}

void WindowInput::Scrolled(double steps) {
    Input::MouseScroll({0, static_cast<float>(steps)});
    if (panning_ || steps == 0) return;
    pendingSteps_ += steps;
    idleFrames_ = 0;
    if (pinch_ == Pinch::None) {
        // The fingers go down this frame; they spread or close from the next,
        // after the camera has seen where they started.
        pinch_ = Pinch::Down;
        pinchCentre_ = cursor_;
        pinchSpan_ = kHalfSpan;
        Input::TouchDown(kPinchFingerA, pinchCentre_ - Vector2(pinchSpan_, 0));
        Input::TouchDown(kPinchFingerB, pinchCentre_ + Vector2(pinchSpan_, 0));
    }
}

void WindowInput::Frame() {
    if (pinch_ == Pinch::None) return;
    if (pinch_ == Pinch::Down) {
        pinch_ = Pinch::Moving;
        return;
    }
    // With the queue empty the fingers rest for a few frames, so further wheel turns continue the
    // same pinch instead of starting a new one.
    if (pendingSteps_ == 0) {
        if (++idleFrames_ >= kPinchIdleFrames) LiftPinch();
        return;
    }
    // One wheel step a frame, so the camera sees each as a separate spread.
    const double step = pendingSteps_ > 0 ? std::min(pendingSteps_, 1.0) : std::max(pendingSteps_, -1.0);
    // A queue of 2.5 steps plays out as 1, 1 and 0.5, taking the half span from 60 to 72, 84 and
    // 90.
    pendingSteps_ -= step;
    // The lower bound keeps the fingers from meeting or crossing when zooming out.
    pinchSpan_ = std::max(4.0f, pinchSpan_ + static_cast<float>(step) * kPinchStep);
    Input::TouchMove(kPinchFingerA, pinchCentre_ - Vector2(pinchSpan_, 0));
    Input::TouchMove(kPinchFingerB, pinchCentre_ + Vector2(pinchSpan_, 0));
}

// Also discards steps not yet played, so the next gesture starts from an empty queue.
void WindowInput::LiftPinch() {
    Input::TouchUp(kPinchFingerA, pinchCentre_ - Vector2(pinchSpan_, 0));
    Input::TouchUp(kPinchFingerB, pinchCentre_ + Vector2(pinchSpan_, 0));
    pinch_ = Pinch::None;
    pendingSteps_ = 0;
    idleFrames_ = 0;
}

}  // namespace engine::window
