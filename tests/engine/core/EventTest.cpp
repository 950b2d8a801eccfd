/*
 * Checks that listeners can change an event from inside a notice: an added one waits for the next
 * Invoke, a removed one is skipped in the current Invoke.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Event.h"

TEST(Event, AListenerAddedDuringANoticeHearsOnlyTheNextOne) {
    engine::Event<int> event;
    std::string heard;
    event.Add([&](int n) {
        heard += "a" + std::to_string(n);
        if (n == 1) event.Add([&](int m) { heard += "b" + std::to_string(m); });
    });
    event.Invoke(1);
    EXPECT_EQ(heard, "a1");
    event.Invoke(2);
    EXPECT_EQ(heard, "a1a2b2");
}

TEST(Event, AListenerRemovedDuringANoticeIsSkippedAtOnce) {
    engine::Event<> event;
    int second = 0, secondId = 0;
    // Captures secondId by reference, as it is assigned only on the next line.
    event.Add([&] { event.Remove(secondId); });
    secondId = event.Add([&] { ++second; });
    event.Invoke();
    event.Invoke();
    EXPECT_EQ(second, 0);
    EXPECT_EQ(event.Count(), 1);
}
