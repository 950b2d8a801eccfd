/*
 * Cuts a frame's text form into named pieces and joins them again into one labelled line. Only the
 * total length is checked, so a piece may hold characters that are not hexadecimal.
 */
#include "vehicle/simulator/StateStrData.h"

namespace NewSimulator {

StateStrData::StateStrData(std::string_view s) {
    if (s.size() != kLength) return;
    // Offsets count digits, twice the byte offset in the frame: wheelPos at 4 is bytes 2 and 3.
    // Each piece is a copy, so the caller's text need not outlive the object.
    auto piece = [&](std::size_t from, std::size_t count) { return std::string(s.substr(from, count)); };
    packageHead = piece(0, 2);
    length = piece(2, 2);
    wheelPos = piece(4, 4);
    throttle = piece(8, 4);
    brake = piece(12, 4);
    srcClutch = piece(16, 4);
    srcHandbrake = piece(20, 4);
    spareA = piece(24, 4);
    spareB = piece(28, 4);
    inputDataA = piece(32, 4);
    inputDataB = piece(36, 4);
    inputDataC = piece(40, 2);
    verifiedData = piece(42, 2);
    packageEnd = piece(44, 2);
}

std::string StateStrData::ToString() const {
    auto v = [](const std::optional<std::string>& p) { return p.value_or(""); };
    return "packageHead:" + v(packageHead) + ", length:" + v(length) + ", WheelPos:" + v(wheelPos) +
           ", throttle:" + v(throttle) + ", brake:" + v(brake) + ", srcClutch:" + v(srcClutch) +
           ", srcHandbrake:" + v(srcHandbrake) + ", spareA:" + v(spareA) + ", spareB:" + v(spareB) +
           ", inputDataA:" + v(inputDataA) + ", inputDataB:" + v(inputDataB) + ", inputDataC:" + v(inputDataC) +
           ", verifiedData:" + v(verifiedData) + ", packageEnd:" + v(packageEnd) + ",";
}

}  // namespace NewSimulator
