/*
 * Checks how mouse events become touches, then how real windows behave on a throwaway X server.
 * The touch tests need no display: they feed WindowInput by hand, run a frame and read the result
 * from the static Input state. The window tests start Xvfb, point DISPLAY at it and clear
 * WAYLAND_DISPLAY before creating a GlfwWindow, and they fail rather than skip when Xvfb is
 * absent. Input, Screen and the environment are shared by the whole process, so the fixtures and
 * scoped helpers put them back.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/app/Log.h"
#include "engine/app/Screen.h"
#include "engine/core/Loop.h"
#include "engine/gl/GlDevice.h"
#include "engine/input/Input.h"
#include "engine/window/GlfwWindow.h"
#include "engine/window/WindowInput.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawnp so that the X server
// inherits our environment.
extern char** environ;

namespace {

using namespace engine;
using engine::window::WindowInput;

class MouseAsTouch : public testing::Test {
protected:
    void SetUp() override {
        Input::Reset();
        // The returned hook must be kept, because Detach needs it together with the same loop.
        hook_ = Input::Attach(loop_);
        input_.emplace();
        // Window units are doubled to reach pixels, and y is flipped to count from the bottom:
        // window (100, 50) becomes (100 * 2, (300 - 50) * 2) = (200, 500).
        input_->SetSize(400, 300, 800, 600);  // a double-density screen
    }
    void TearDown() override {
        Input::Detach(loop_, hook_);
        Input::Reset();
    }
    // The window input goes first so that the touches it produces belong to the loop step that
    // follows.
    void Frame() {
        input_->Frame();
        loop_.Step(1.0f / 30.0f);
    }
    // Looks a touch up by id, so the tests do not depend on the order of the touch list. An empty
    // result means that finger is not down.
    static std::optional<Touch> Finger(int id) {
        for (const Touch& t : Input::touches())
            if (t.fingerId == id) return t;
        return std::nullopt;
    }

    Loop loop_{ManualClock{}};
    int hook_ = 0;
    std::optional<WindowInput> input_;
};

TEST_F(MouseAsTouch, LeftButtonIsFingerZeroInScreenPixels) {
    input_->CursorMoved(100, 50);  // window units, from the top
    input_->Button(0, true);
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_FLOAT_EQ(Input::GetTouch(0).position.x, 200);
    EXPECT_FLOAT_EQ(Input::GetTouch(0).position.y, 500);
    input_->CursorMoved(110, 40);
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_FLOAT_EQ(Input::GetTouch(0).deltaPosition.x, 20);
    // The cursor went up from 50 to 40 in window units, which is +20 pixels because screen y grows
    // upwards.
    EXPECT_FLOAT_EQ(Input::GetTouch(0).deltaPosition.y, 20);
    input_->Button(0, false);
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    // A lifted finger is reported as Ended for one frame and is gone in the next.
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(MouseAsTouch, WheelIsAPinchAroundTheCursorThatLiftsWhenTheWheelStops) {
    input_->CursorMoved(200, 150);  // screen (400, 300)
    // The first frame only puts the fingers down, kHalfSpan to each side of the cursor. The two
    // wheel steps are held back and played out over the next two frames.
    input_->Scrolled(2);            // two steps away: spread
    Frame();
    ASSERT_EQ(Input::touchCount(), 2);
    auto a = Finger(WindowInput::kPinchFingerA), b = Finger(WindowInput::kPinchFingerB);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b->phase, TouchPhase::Began);
    float span = b->position.x - a->position.x;
    EXPECT_FLOAT_EQ(span, 2 * WindowInput::kHalfSpan);
    EXPECT_FLOAT_EQ((a->position.x + b->position.x) / 2, 400);
    EXPECT_FLOAT_EQ(a->position.y, 300);

    for (int step = 0; step < 2; ++step) {  // one step a frame
        Frame();
        a = Finger(WindowInput::kPinchFingerA);
        b = Finger(WindowInput::kPinchFingerB);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(b->phase, TouchPhase::Moved);
        const float now = b->position.x - a->position.x;
        // Each finger moves by kPinchStep in opposite directions, so the span changes by twice
        // that. The tolerance absorbs float rounding in the subtracted positions.
        EXPECT_NEAR(now - span, 2 * WindowInput::kPinchStep, 1e-3f);
        span = now;
    }
    // The pinch is still held here, so the same two fingers carry on from their present span
    // instead of starting afresh.
    input_->Scrolled(-1);  // back towards the user: the fingers close
    Frame();
    a = Finger(WindowInput::kPinchFingerA);
    b = Finger(WindowInput::kPinchFingerB);
    EXPECT_NEAR((b->position.x - a->position.x) - span, -2 * WindowInput::kPinchStep, 1e-3f);

    int frames = 0;
    // The cap of 10 keeps the test from hanging if the pinch never lets go. The last frame counted
    // is the one that lifts the fingers, which is why Ended can be read right after the loop.
    while (input_->pinching() && frames < 10) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(frames, WindowInput::kPinchIdleFrames);
    ASSERT_TRUE(Finger(WindowInput::kPinchFingerB));
    EXPECT_EQ(Finger(WindowInput::kPinchFingerB)->phase, TouchPhase::Ended);
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(MouseAsTouch, RightDragMovesTwoFingersTogether) {
    input_->CursorMoved(100, 100);
    input_->Button(1, true);
    Frame();
    ASSERT_EQ(Input::touchCount(), 2);
    // A move of (30, -10) in window units is (60, 20) in pixels, and both fingers must show the
    // same delta, so the drag does not pinch.
    input_->CursorMoved(130, 90);
    Frame();
    for (int id : {WindowInput::kPinchFingerA, WindowInput::kPinchFingerB}) {
        const auto t = Finger(id);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->phase, TouchPhase::Moved);
        EXPECT_FLOAT_EQ(t->deltaPosition.x, 60);
        EXPECT_FLOAT_EQ(t->deltaPosition.y, 20);
    }
    EXPECT_FALSE(Finger(0).has_value());  // the right button is not finger 0
    input_->Button(1, false);
    // One frame reports Ended, the second clears the touches.
    Frame();
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

// Environment variables set for one test and restored after it.
class ScopedEnv {
public:
    // A null value removes the variable for the test's duration. The old value is copied at once,
    // because the pointer from getenv may not survive the setenv below.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        // An empty optional means the variable was not set before, which is different from being
        // set to an empty string.
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive this object; the callers here pass
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(Window, WithoutADisplayFailsClearly) {
    // Both variables have to go, or a desktop session running the tests would still offer a
    // display through the other one.
    ScopedEnv x("DISPLAY", nullptr), wl("WAYLAND_DISPLAY", nullptr);
    // Hides the expected error from the test output; LogCapture still receives it.
    Log::SetStderr(false);
    LogCapture log;
    std::string error;
    EXPECT_EQ(window::GlfwWindow::Create(64, 48, "test", &error), nullptr);
    EXPECT_NE(error.find("no display"), std::string::npos) << error;
    EXPECT_TRUE(log.Contains("window: no display"));
    Log::SetStderr(true);
}

// A private X server for the test, started with -displayfd so we read its
// display number once it accepts clients.
class VirtualDisplay {
public:
    // Blocks until the server reports its display number or fails to. Every failure leaves
    // display_ empty instead of throwing, so callers must check display() before using it.
    VirtualDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Makes the pipe's write end descriptor 3 in the child, the number given to -displayfd
        // below.
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const char* argv[] = {"Xvfb", "-displayfd", "3", "-screen", "0", "320x240x24", "-nolisten", "tcp", nullptr};
        // posix_spawnp searches PATH and returns the error number itself. The cast is needed
        // because its argv parameter is not const-correct; the strings are not changed.
        const int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must drop its copy of the write end. Otherwise a server that exits early
        // would never produce end of file, and the loop below would sit out its whole timeout.
        close(fds[1]);
        if (rc != 0) {
            // The pid is unspecified after a failed spawn, so it is reset to keep the destructor
            // from signalling some other process.
            pid_ = -1;
            close(fds[0]);
            return;
        }
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char buf[16];
        // The five seconds apply to each wait, not to the loop as a whole. The number may arrive
        // in pieces, so reading goes on until the newline, end of file or an error.
        while (poll(&p, 1, 5000) > 0) {
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            number.append(buf, static_cast<std::size_t>(n));
            if (number.find('\n') != std::string::npos) break;
        }
        close(fds[0]);
        while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
        // Xvfb writes the bare number, so "99" and a newline become ":99".
        if (!number.empty()) display_ = ":" + number;
    }
    ~VirtualDisplay() {
        // The test for a positive pid matters: kill with -1 would signal every process we are
        // allowed to signal. Waiting afterwards reaps the child, so no zombie is left.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

TEST(Window, OpensA33CoreContextOnAVirtualDisplayAndDraws) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_FAIL() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    VirtualDisplay x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    // Declared after the server, so the environment is restored before the server is stopped.
    ScopedEnv env("DISPLAY", x.display().c_str()), wl("WAYLAND_DISPLAY", nullptr);
    std::string error;
    {
        auto w = window::GlfwWindow::Create(64, 48, "Ground Screen test", &error);
        ASSERT_NE(w, nullptr) << error;
        EXPECT_EQ(w->Width(), 64);
        EXPECT_EQ(w->Height(), 48);
        EXPECT_EQ(Screen::width(), 64);  // the screen is the window
        EXPECT_EQ(Screen::height(), 48);
        gl::GlDevice device(*w);
        ASSERT_TRUE(device.ok());
        device.BindTarget(nullptr);
        device.Clear(true, Color(0, 1, 0, 1), true);
        const auto px = w->ReadPixels();
        // Four bytes for each of the 64 * 48 pixels, 12288 in all. The clear colour is pure green,
        // so the first pixel starts with 0, 255.
        ASSERT_EQ(px.size(), 64u * 48 * 4);
        EXPECT_EQ(px[0], 0);
        EXPECT_EQ(px[1], 255);
        w->Present();
        w->PollEvents();
        EXPECT_FALSE(w->shouldClose());
        w->RequestClose();
        EXPECT_TRUE(w->shouldClose());
    }
    // Runs after the inner scope has closed the window, so the window's size does not linger in
    // Screen for later tests.
    Screen::Reset();
}

// A window on a private X server for one test.
class OnVirtualDisplay : public testing::Test {
protected:
    void SetUp() override {
        if (access("/usr/bin/Xvfb", X_OK) != 0)
            GTEST_FAIL() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
        // A failed assertion here makes gtest skip the test body but still run TearDown.
        ASSERT_FALSE(x_.display().empty()) << "Xvfb did not start";
        env_.emplace("DISPLAY", x_.display().c_str());
        wl_.emplace("WAYLAND_DISPLAY", nullptr);
        Screen::Reset();
    }
    void TearDown() override { Screen::Reset(); }

    VirtualDisplay x_;  // 320 x 240
    // Optional because the display number is known only once x_ has started. They follow x_ so
    // that they are destroyed first, while the server still runs.
    std::optional<ScopedEnv> env_, wl_;
};

TEST_F(OnVirtualDisplay, FullScreenTakesTheMonitorsSizeAndTheScreenFollows) {
    window::WindowOptions options;
    options.fullscreen = true;
    options.width = options.height = 0;  // the monitor's own mode
    options.samples = 0;
    std::string error;
    auto w = window::GlfwWindow::Create(options, &error);
    ASSERT_NE(w, nullptr) << error;
    EXPECT_TRUE(w->fullscreen());
    EXPECT_EQ(w->Width(), 320);
    EXPECT_EQ(w->Height(), 240);
    EXPECT_EQ(Screen::width(), 320);
    EXPECT_EQ(Screen::height(), 240);
}

TEST_F(OnVirtualDisplay, AnUnknownMonitorIsRefusedNamingTheMonitorsThereAre) {
    Log::SetStderr(false);
    window::WindowOptions options;
    options.fullscreen = true;
    options.monitor = "7";
    std::string error;
    EXPECT_EQ(window::GlfwWindow::Create(options, &error), nullptr);
    // The match stops at the opening bracket because the monitor's name depends on the server. The
    // range begins and ends at 0, as Xvfb has a single monitor.
    EXPECT_NE(error.find("no monitor \"7\"; there are 0 ("), std::string::npos) << error;
    Log::SetStderr(true);
}

TEST_F(OnVirtualDisplay, TheX11ScreensaverIsSuspendedWhileTheScreenNeverSleeps) {
    std::string error;
    auto w = window::GlfwWindow::Create(64, 48, "test", &error);
    ASSERT_NE(w, nullptr) << error;
    // The inhibitor is updated from PollEvents, so each change of the timeout needs a poll before
    // it can be observed.
    w->PollEvents(0);
    EXPECT_FALSE(w->sleepInhibitor().inhibiting());
    Screen::SetSleepTimeout(SleepTimeout::NeverSleep);
    w->PollEvents(0.1);
    EXPECT_TRUE(w->sleepInhibitor().inhibiting()) << "Xvfb has the screensaver extension";
    Screen::SetSleepTimeout(SleepTimeout::SystemSetting);
    w->PollEvents(0.2);
    EXPECT_FALSE(w->sleepInhibitor().inhibiting());
}

TEST_F(OnVirtualDisplay, TheWindowIsMultisampledLikeHeadlessDrawing) {
    window::WindowOptions options;
    options.width = 64;
    options.height = 48;
    std::string error;
    {
        auto w = window::GlfwWindow::Create(options, &error);  // 4 samples by default
        ASSERT_NE(w, nullptr) << error;
        EXPECT_EQ(w->samples(), 4);
    }
    // The first window is already closed by its scope, so the second is created with nothing left
    // of the four-sample one.
    options.samples = 0;
    auto w = window::GlfwWindow::Create(options, &error);
    ASSERT_NE(w, nullptr) << error;
    EXPECT_EQ(w->samples(), 0);
}

TEST_F(OnVirtualDisplay, ThePointerHidesAfterItsIdleTime) {
    window::WindowOptions options;
    options.width = 64;
    options.height = 48;
    options.cursorIdleSeconds = 2;
    std::string error;
    auto w = window::GlfwWindow::Create(options, &error);
    ASSERT_NE(w, nullptr) << error;
    // The first poll starts the idle count at 100.0. With a limit of 2 seconds the pointer is
    // still shown at 101.9 and hides at 102.0.
    w->PollEvents(100.0);
    EXPECT_FALSE(w->cursorHidden());
    w->PollEvents(101.9);
    EXPECT_FALSE(w->cursorHidden());
    w->PollEvents(102.0);
    EXPECT_TRUE(w->cursorHidden());
}

}  // namespace
