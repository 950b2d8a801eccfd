/*
 * Checks the status text, one header line plus one line per car, and the timer that decides when
 * it is due. Format is given hand-built snapshots and compared character by character, so a change
 * in spacing, rounding or field order shows up here. Texts from the service get cases of their
 * own, because they must not break the one-line-per-car layout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "app/StatusView.h"

using groundscreen::CarStatus;
using groundscreen::StatusSnapshot;
using groundscreen::StatusView;

namespace {

// Fills a car in the order its fields are printed; shown defaults to true, so only a hidden car
// has to say so.
CarStatus Car(std::string id, std::string plate, std::string student, float x, float y, float z,
              std::optional<float> speed, std::string gear, std::string brake, std::string call, bool shown = true) {
    CarStatus c;
    c.deviceId = std::move(id);
    c.plate = std::move(plate);
    c.student = std::move(student);
    c.x = x;
    c.y = y;
    c.z = z;
    c.speed = speed;
    c.gear = std::move(gear);
    c.brake = std::move(brake);
    c.call = std::move(call);
    c.shown = shown;
    return c;
}

}  // namespace

TEST(StatusView, FormatsTheAreaTheSelectionAndOneLinePerCar) {
    StatusSnapshot s;
    s.area = "AREA1";
    s.areaName = "科目二一号场地";
    s.view = "smallMap";
    s.selected = "DEV102";
    s.cars.push_back(Car("DEV101", "粤A20001", "张三", 12.345f, 0, -4.004f, 18.0f, "D", "none", "none"));
    s.cars.push_back(Car("DEV102", "粤A20002", "李四", -0.001f, 0.5f, 7.0f, 10.5f, "FirstGear", "onBreak",
                         "AlreadyAnswer", false));
    // Positions round to two decimals, and -0.001 prints as 0.00 without a minus sign. The speed
    // 10.5 becomes 11. The marks "hidden" and "selected" come last, and the second car has both.
    EXPECT_EQ(StatusView::Format(s, 12.04),
              "status t=12.0 area=AREA1 (科目二一号场地) view=smallMap selected=DEV102 cars=2\n"
              "  car DEV101 plate=粤A20001 student=张三 pos=(12.35,0.00,-4.00) speed=18 gear=D brake=none "
              "call=none\n"
              "  car DEV102 plate=粤A20002 student=李四 pos=(0.00,0.50,7.00) speed=11 gear=FirstGear "
              "brake=onBreak call=AlreadyAnswer hidden selected\n");
}

// A plate from the service holding a NUL, CR/LF and ESC: still one line, escaped.
TEST(StatusView, ControlCharactersInServiceTextsPrintAsOneEscapedLine) {
    StatusSnapshot s;
    // The length is given because construction from a plain literal would stop at the NUL. It
    // counts bytes: 粤 takes 3 in UTF-8, which makes 24 in all.
    s.cars.push_back(Car("DEV101", std::string("粤A\0X\r\n  car FORGED\x1b[2J", 24), "张\t三", 0, 0, 0, std::nullopt, "",
                         "", ""));
    // Only the control characters are escaped; the Chinese characters and the spaces pass
    // unchanged. The forged "car" text therefore stays inside the plate and starts no line.
    EXPECT_EQ(StatusView::Format(s, 0),
              "status t=0.0 area=- view=- selected=- cars=1\n"
              "  car DEV101 plate=粤A\\0X\\r\\n  car FORGED\\x1b[2J student=张\\t三 pos=(0.00,0.00,0.00) speed=- gear=- "
              "brake=- call=-\n");
}

// A plate of a million characters is cut to 1 KB, with its length stated.
TEST(StatusView, AnOverlongTextIsCutWithItsFullLength) {
    StatusSnapshot s;
    s.cars.push_back(Car("DEV101", std::string(1000000, 'P'), "", 0, 0, 0, std::nullopt, "", "", ""));
    const std::string text = StatusView::Format(s, 0);
    EXPECT_NE(text.find("plate=" + std::string(1024, 'P') + "... (1000000 bytes) student=-"), std::string::npos);
    // Bounds the whole output: the 1024 kept characters plus the header and the other fields.
    EXPECT_LT(text.size(), 1300u);
}

// Empty texts and a missing speed print as a dash, while a position has no missing state and
// prints zeros. An empty snapshot still gives its header line.
TEST(StatusView, BeforeTheFirstAreaAndSampleEveryFieldReadsAsADash) {
    StatusSnapshot s;
    s.cars.push_back(Car("DEV101", "", "", 0, 0, 0, std::nullopt, "", "", ""));
    EXPECT_EQ(StatusView::Format(s, 0),
              "status t=0.0 area=- view=- selected=- cars=1\n"
              "  car DEV101 plate=- student=- pos=(0.00,0.00,0.00) speed=- gear=- brake=- call=-\n");
    EXPECT_EQ(StatusView::Format(StatusSnapshot{}, 3.24), "status t=3.2 area=- view=- selected=- cars=0\n");
}

// The case 2.5 tells this rounding from rounding to even, which would give 2. A small negative
// speed prints "0", not "-0", and NaN or infinity reads as a dash like a missing speed.
TEST(StatusView, SpeedIsWholeKilometresPerHourWithHalvesAwayFromZero) {
    const std::pair<std::optional<float>, const char*> cases[] = {
        {0.49f, "0"}, {0.5f, "1"}, {1.5f, "2"}, {2.5f, "3"}, {-2.5f, "-3"}, {-0.4f, "0"}, {17.9f, "18"},
        {std::nullopt, "-"}, {std::numeric_limits<float>::quiet_NaN(), "-"},
        {std::numeric_limits<float>::infinity(), "-"}};
    for (const auto& [speed, text] : cases)
        EXPECT_EQ(StatusView::SpeedText(speed), text) << (speed ? std::to_string(*speed) : "none");
}

// The first frame is due at once. After the stall, 5.5 is due a single time for all the missed
// seconds, and the next interval counts from there: 6.49 is too early, 6.5 is due.
TEST(StatusView, IsDueOncePerIntervalOfEngineTimeWithoutCatchingUp) {
    StatusView view(1.0);
    // Frames of a 30 fps loop with one long stall between 2.0 and 5.5.
    const double frames[] = {0.0, 0.033, 0.5, 0.999, 1.0, 1.5, 2.0, 5.5, 5.6, 6.49, 6.5};
    std::string due;
    // Four characters of the text keep two decimals, as in "5.50", which holds for times below 10.
    for (double t : frames)
        if (view.Due(t)) due += std::to_string(t).substr(0, 4) + " ";
    EXPECT_EQ(due, "0.00 1.00 2.00 5.50 6.50 ");
}
