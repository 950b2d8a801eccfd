/*
 * Feeds events by hand to the static Input class and checks what each frame sees of them. Fed
 * events wait until the fixture's loop takes a step, so the tests feed, call Frame() and then
 * read. Input's state is static and outlives a test, which is why the fixture resets it before and
 * after each one. Edges such as a press, a release or scrolling show for a single frame, while
 * held state carries over to the next.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/Loop.h"
#include "engine/input/Input.h"

using engine::Input;
using engine::KeyCode;
using engine::TouchPhase;
using engine::Vector2;

namespace {

class InputFixture : public testing::Test {
protected:
    // The value from Attach must be kept, since Detach needs it along with the same loop.
    // Detaching happens in TearDown, while loop_ still exists.
    void SetUp() override {
        Input::Reset();
        hook_ = Input::Attach(loop_);
    }
    void TearDown() override {
        Input::Detach(loop_, hook_);
        Input::Reset();
    }
    void Frame(float dt = 0.1f) { loop_.Step(dt); }

    engine::Loop loop_{engine::ManualClock{}};
    int hook_ = 0;
};

struct Seen { TouchPhase phase; Vector2 position; Vector2 delta; };

}  // namespace

TEST_F(InputFixture, OneFingerGoesThroughItsPhasesFrameByFrame) {
    Input::TouchDown(3, {10, 20});
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
    EXPECT_EQ(Input::GetTouch(0).tapCount, 1);

    std::vector<Seen> seen;
    // Copies slot 0 by value, so the frames can still be compared after the finger has gone.
    auto record = [&] {
        auto t = Input::GetTouch(0);
        seen.push_back({t.phase, t.position, t.deltaPosition});
    };
    record();
    // The frame reports only the last position, with the delta summed from the previous frame: (5,
    // 0) + (3, 4) = (8, 4).
    Input::TouchMove(3, {15, 20});
    Input::TouchMove(3, {18, 24});  // two moves in one frame add up
    Frame();
    record();
    Frame();
    record();
    // The release also shifts the finger by 1 in x. That shift shows up in the Ended frame itself,
    // not as a separate Moved frame.
    Input::TouchUp(3, {19, 24});
    Frame();
    record();
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);

    // This must be fatal: the loop below indexes want by the size of seen, so a fifth entry would
    // read past the array.
    ASSERT_EQ(seen.size(), 4u);
    struct { TouchPhase phase; float x, y, dx, dy; } want[] = {
        {TouchPhase::Began, 10, 20, 0, 0},
        {TouchPhase::Moved, 18, 24, 8, 4},
        {TouchPhase::Stationary, 18, 24, 0, 0},
        {TouchPhase::Ended, 19, 24, 1, 0},
    };
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].phase, want[i].phase) << "frame " << i;
        EXPECT_EQ(seen[i].position.x, want[i].x) << "frame " << i;
        EXPECT_EQ(seen[i].position.y, want[i].y) << "frame " << i;
        EXPECT_EQ(seen[i].delta.x, want[i].dx) << "frame " << i;
        EXPECT_EQ(seen[i].delta.y, want[i].dy) << "frame " << i;
    }
}

TEST_F(InputFixture, ATapBetweenTwoFramesIsNotLost) {
    // Press and release both arrive before one frame. The release is held back, so Began and Ended
    // get a frame each and code that polls once per frame sees both.
    Input::TouchDown(0, {5, 5});
    Input::TouchUp(0, {5, 5});
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

struct TapCase { float waitSeconds; Vector2 second; int tapCount; };
class TapCount : public InputFixture, public testing::WithParamInterface<TapCase> {};
TEST_P(TapCount, CountsQuickNearbyTaps) {
    Input::TouchDown(0, {100, 100});
    Frame();
    Input::TouchUp(0, {100, 100});
    Frame();
    // Counted in frames, release and second press lie this wait plus one default step apart: 0.2 s
    // when it is 0.1, and 1.1 s when it is 1.0.
    Frame(GetParam().waitSeconds);
    // A different finger id is used on purpose: taps are joined by time and distance, not by id.
    Input::TouchDown(1, GetParam().second);
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).tapCount, GetParam().tapCount);
}
INSTANTIATE_TEST_SUITE_P(Taps, TapCount, testing::Values(
    TapCase{0.1f, {105, 100}, 2},
    TapCase{0.1f, {300, 100}, 1},   // too far
    TapCase{1.0f, {100, 100}, 1})); // too late

TEST_F(InputFixture, FingersKeepTheirOrderAndACanceledOneEndsLikeAnEndedOne) {
    Input::TouchDown(7, {1, 1});
    Input::TouchDown(2, {2, 2});
    Frame();
    ASSERT_EQ(Input::touchCount(), 2);
    // Slots follow the order of pressing, not the size of the id, so 7 comes before 2.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 7);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 2);
    // An index outside the list, too high or negative, gives a touch with id -1.
    EXPECT_EQ(Input::GetTouch(2).fingerId, -1);
    EXPECT_EQ(Input::GetTouch(-1).fingerId, -1);
    Input::TouchCancel(7);
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Stationary);
    Frame();
    // The canceled touch was listed for one frame and is now gone, so finger 2 slides from slot 1
    // to slot 0. A finger must be followed by its id, not by its index.
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 2);
}

TEST_F(InputFixture, MouseButtonsScrollAndKeysReportEdgesForOneFrame) {
    Input::MouseMove({40, 50});
    Input::MouseButton(1, true);
    Input::MouseScroll({0, 1});
    Input::MouseScroll({0, 2});
    Input::Key(KeyCode::Escape, true);
    Frame();
    EXPECT_EQ(Input::mousePosition().x, 40);
    EXPECT_EQ(Input::mousePosition().y, 50);
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_TRUE(Input::GetMouseButton(1));
    // Mouse buttons double as key codes, so button 1 can also be read through GetKey.
    EXPECT_TRUE(Input::GetKey(KeyCode::Mouse1));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::mouseScrollDelta().y, 3);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::anyKeyDown());
    Frame();
    EXPECT_FALSE(Input::GetMouseButtonDown(1));
    EXPECT_TRUE(Input::GetMouseButton(1));
    // Scroll is summed within a frame (1 + 2 = 3 above) and starts again from zero in the next.
    EXPECT_EQ(Input::mouseScrollDelta().y, 0);
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    EXPECT_FALSE(Input::anyKeyDown());
    Input::MouseButton(1, false);
    Input::Key(KeyCode::Escape, false);
    Frame();
    EXPECT_TRUE(Input::GetMouseButtonUp(1));
    EXPECT_FALSE(Input::GetMouseButton(1));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(Input::anyKey());
    EXPECT_EQ(Input::touchCount(), 0) << "the mouse makes no touch unless asked";
}

TEST_F(InputFixture, TheMouseCanDriveTouchZero) {
    Input::SetMouseAsTouch(true);
    Input::MouseMove({10, 10});
    Input::MouseButton(0, true);
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).position.x, 10);
    Input::MouseMove({30, 10});
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition.x, 20);
    Input::MouseButton(0, false);
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    // The first frame below drops the Ended touch; the second confirms that moving without a
    // button starts no new one.
    Input::MouseMove({50, 10});  // not held: no touch
    Frame();
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputFixture, EventsFromAnotherThreadArriveAtTheNextFrame) {
    std::thread([] {
        Input::TouchDown(1, {3, 4});
        Input::Key(KeyCode::A, true);
    }).join();
    // The join guarantees that both events have been fed, yet nothing shows: only a step of the
    // loop makes them visible.
    EXPECT_EQ(Input::touchCount(), 0);
    Frame();
    EXPECT_EQ(Input::touchCount(), 1);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::A));
}
