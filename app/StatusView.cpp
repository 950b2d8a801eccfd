/*
 * Decides when a status view is due and builds its text from a plain snapshot. Due moves its own
 * clock when it answers true, so it is asked once per frame and a true answer has to be used; the
 * formatting keeps no state.
 */
#include "app/StatusView.h"

#include <cmath>
#include <cstdio>

#include "engine/app/LogText.h"

namespace groundscreen {
namespace {

// Texts come from the service: one escaped, bounded field each, so no text
// can cut the block or start a line of its own.
std::string OrDash(const std::string& text) {
    return text.empty() ? "-" : engine::ShownText(text, engine::MaxShownTextBytes());
}

std::string Fixed(double value, int decimals) {
    // Infinities print as "nan" too.
    if (!std::isfinite(value)) return "nan";
    // Avoid printing "-0.00" for values that round to zero.
    const double scale = std::pow(10.0, decimals);
    // With two decimals, -0.004 scales to -0.4 and rounds to zero, so it prints as 0.00.
    if (std::round(value * scale) == 0) value = 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

}  // namespace

bool StatusView::Due(double now) {
    if (next_ && now < *next_) return false;
    // Counted from now: at an interval of 1 s, a late call at 3.4 makes the next view due at 4.4.
    next_ = now + interval_;
    return true;
}

std::string StatusView::SpeedText(std::optional<float> speed) {
    if (!speed || !std::isfinite(*speed)) return "-";
    const long whole = std::lround(*speed);
    return std::to_string(whole);
}

std::string StatusView::Format(const StatusSnapshot& s, double now) {
    std::string out = "status t=" + Fixed(now, 1) + " area=" + OrDash(s.area);
    if (!s.areaName.empty()) out += " (" + OrDash(s.areaName) + ")";
    out += " view=" + OrDash(s.view) + " selected=" + OrDash(s.selected) + " cars=" + std::to_string(s.cars.size()) + "\n";
    for (const CarStatus& c : s.cars) {
        out += "  car " + OrDash(c.deviceId) + " plate=" + OrDash(c.plate) + " student=" + OrDash(c.student) +
               " pos=(" + Fixed(c.x, 2) + "," + Fixed(c.y, 2) + "," + Fixed(c.z, 2) + ")" +
               " speed=" + SpeedText(c.speed) + " gear=" + OrDash(c.gear) + " brake=" + OrDash(c.brake) +
               " call=" + OrDash(c.call);
        if (!c.shown) out += " hidden";
        // Compares the raw ids, not the escaped ones. Without the emptiness test, a car with an
        // empty id would be marked when nothing is selected.
        if (!s.selected.empty() && c.deviceId == s.selected) out += " selected";
        out += "\n";
    }
    return out;
}

}  // namespace groundscreen
