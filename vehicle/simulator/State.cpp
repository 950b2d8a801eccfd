/*
 * Turns one simulator frame into raw values, scaled channels, switch flags and a validity flag.
 * Both constructors end in SetState, the text one after converting its digits to bytes. SetState
 * stores the ranges and raw values, scales the analog channels, then checks the frame and unpacks
 * the switches; each stage reads fields stored earlier, so the order matters. A frame that fails
 * the check is still fully decoded, and only Valid() tells the difference.
 */
#include "vehicle/simulator/State.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "vehicle/simulator/StateStrData.h"

namespace NewSimulator {

namespace {

// Joins two bytes, high one first, into 0..65535: 0x12, 0x34 gives 4660. Bounds are covered by the
// length test in InitByByteData.
int32_t Word(std::span<const uint8_t> d, std::size_t at) { return d[at] << 8 | d[at + 1]; }

uint8_t HexByte(std::string_view two) {
    unsigned value = 0;
    const auto r = std::from_chars(two.data(), two.data() + two.size(), value, 16);
    // from_chars stops at the first character it can't use, so "1G" parses as 1 and only the
    // end-pointer test rejects it.
    if (two.size() != 2 || r.ec != std::errc() || r.ptr != two.data() + two.size())
        throw std::invalid_argument("state text: \"" + std::string(two) + "\" is not a hexadecimal byte");
    return static_cast<uint8_t>(value);
}

}  // namespace

State::State(std::span<const uint8_t> data, const StateConfig& cfg) { SetState(data, cfg); }

State::State(std::string_view dataStr) {
    const StateStrData text(dataStr);
    if (!text.IsSet())
        throw std::invalid_argument("state text must hold " + std::to_string(StateStrData::kLength) +
                                    " hexadecimal digits, got " + std::to_string(dataStr.size()));
    std::vector<uint8_t> bytes;
    for (std::size_t i = 0; i < StateStrData::kLength; i += 2) bytes.push_back(HexByte(dataStr.substr(i, 2)));
    SetState(bytes, StateConfig{});
}

void State::SetState(std::span<const uint8_t> data, const StateConfig& cfg) {
    config = cfg;
    InitByByteData(data);
    InitDataByConfig();
    InitData();
}

void State::InitByByteData(std::span<const uint8_t> d) {
    // Tested before the first assignment, so a short frame leaves the raw fields as they were.
    // Bytes past the 23rd are ignored.
    if (d.size() < kFrameLength)
        throw std::invalid_argument("state frame needs 23 bytes, got " + std::to_string(d.size()));
    packageHead = d[0];
    length = d[1];
    // The wheel is the one signed channel: 0xFF38 reads as 65336 and the 16-bit cast makes it
    // -200.
    srcWheelPos = static_cast<int16_t>(static_cast<uint16_t>(Word(d, 2)));
    srcThrottle = Word(d, 4);
    srcBrake = Word(d, 6);
    srcClutch = Word(d, 8);
    srcHandbrake = Word(d, 10);
    spareA = Word(d, 12);
    spareB = Word(d, 14);
    inputDataA = Word(d, 16);
    inputDataB = Word(d, 18);
    inputDataC = d[20];
    verifiedData = d[21];
    packageEnd = d[22];
    validValue = 0;
    // Skips the head, the checksum byte and the tail. The unreduced sum is kept, at most 20 * 255
    // = 5100; VaildCheck takes the modulo.
    for (std::size_t i = 1; i <= 20; ++i) validValue += d[i];
}

void State::InitDataByConfig() {
    const StateConfig& c = config;
    // The wheel is centred on 0: with a range of -200..200, raw 0 gives -1 + 2 * 200 / 400 = 0.
    wheelPos = SloveRange(srcWheelPos, c.wheelPosMin, c.wheelPosMax, -1, 1);
    throttle = SloveRange(srcThrottle, c.throttleMin, c.throttleMax, 0, 1);
    brake = SloveRange(srcBrake, c.brakeMin, c.brakeMax, 0, 1);
    clutch = SloveRange(srcClutch, c.srcClutchMin, c.srcClutchMax, 0, 1);
    handbrake = SloveRange(srcHandbrake, c.srcHandbrakeMin, c.srcHandbrakeMax, 0, 1);
    spareACfg = SloveRange(spareA, c.spareAMin, c.spareAMax, 0, 1);
    spareBCfg = SloveRange(spareB, c.spareBMin, c.spareBMax, 0, 1);
}

void State::InitData() {
    VaildCheck();
    // Bits 0..7 come from the word's second byte and bits 8..15 from its first. An inputDataA of
    // 0x0402 has bits 1 and 10 set, so keyON and gear3 become true.
    keyACC = (inputDataA >> 0 & 1) != 0;
    keyON = (inputDataA >> 1 & 1) != 0;
    keyStart = (inputDataA >> 2 & 1) != 0;
    outlinelamp = (inputDataA >> 3 & 1) != 0;
    lowbeam = (inputDataA >> 4 & 1) != 0;
    foglamp = (inputDataA >> 5 & 1) != 0;
    emergencyLightSignalA = (inputDataA >> 6 & 1) != 0;
    horn = (inputDataA >> 7 & 1) != 0;
    gear1 = (inputDataA >> 8 & 1) != 0;
    gear2 = (inputDataA >> 9 & 1) != 0;
    gear3 = (inputDataA >> 10 & 1) != 0;
    gear4 = (inputDataA >> 11 & 1) != 0;
    gear5 = (inputDataA >> 12 & 1) != 0;
    gearR = (inputDataA >> 13 & 1) != 0;
    turnLeftbeam = (inputDataA >> 14 & 1) != 0;
    turnRightbeam = (inputDataA >> 15 & 1) != 0;
    wiper = (inputDataB >> 0 & 1) != 0;
    wiperInit = (inputDataB >> 1 & 1) != 0;
    wiperLow = (inputDataB >> 2 & 1) != 0;
    wiperHigh = (inputDataB >> 3 & 1) != 0;
    dataBUpKey = (inputDataB >> 4 & 1) != 0;
    dataBDownKey = (inputDataB >> 5 & 1) != 0;
    dataBCancel = (inputDataB >> 6 & 1) != 0;
    dataBComfirm = (inputDataB >> 7 & 1) != 0;
    highbeam = (inputDataB >> 8 & 1) != 0;
    headLight = (inputDataB >> 9 & 1) != 0;
    dataBspareA = (inputDataB >> 10 & 1) != 0;
    dataBspareB = (inputDataB >> 11 & 1) != 0;
    dataBspareC = (inputDataB >> 12 & 1) != 0;
    dataBspareD = (inputDataB >> 13 & 1) != 0;
    dataBspareE = (inputDataB >> 14 & 1) != 0;
    dataBspareF = (inputDataB >> 15 & 1) != 0;
    emergencyLightSignalB = (inputDataC >> 0 & 1) != 0;
    dataCUpKey = (inputDataC >> 1 & 1) != 0;
    dataCDownKey = (inputDataC >> 2 & 1) != 0;
    dataCCancel = (inputDataC >> 3 & 1) != 0;
    dataCComfirm = (inputDataC >> 4 & 1) != 0;
    taillight = (inputDataC >> 5 & 1) != 0;
    magLock = (inputDataC >> 6 & 1) != 0;
    dataCspareA = (inputDataC >> 7 & 1) != 0;
}

void State::VaildCheck() { valid = packageHead == 0x55 && packageEnd == 0x16 && verifiedData == validValue % 256; }

// The return type is qualified because this method hides the type's name inside the class. With
// gear2 and gearR both set the result is R2.
NewSimulator::Gear State::Gear() const {
    if (gear1) return NewSimulator::Gear::R1;
    if (gear2) return NewSimulator::Gear::R2;
    if (gear3) return NewSimulator::Gear::R3;
    if (gear4) return NewSimulator::Gear::R4;
    if (gear5) return NewSimulator::Gear::R5;
    if (gearR) return NewSimulator::Gear::RR;
    return NewSimulator::Gear::R0;
}

float State::SloveRange(int32_t data, int32_t a, int32_t b, float rMin, float rMax) {
    // std::clamp needs the lower bound first, hence min and max for a reversed range. 64 bits keep
    // the subtractions below from overflowing.
    const int64_t clamped = std::clamp<int64_t>(data, std::min(a, b), std::max(a, b));
    // A channel without a configured range has a == b == 0 and leaves here, before the division.
    if (a == b || rMax == rMin) return 0.0f;
    const double span = std::fabs(double(rMax) - double(rMin));
    // The distance from a as a share of the range works in either direction: data 400 with a =
    // 1000, b = 200 and output 0..1 gives 600 / 800 = 0.75.
    const double r = rMin + span * std::fabs(double(clamped - a)) / std::fabs(double(int64_t(a) - b));
    return static_cast<float>(std::clamp(r, double(std::min(rMin, rMax)), double(std::max(rMin, rMax))));
}

float State::SlowveRangeShort(int16_t data, int16_t a, int16_t b, float rMin, float rMax) {
    const int16_t clamped = std::clamp<int16_t>(data, std::min(a, b), std::max(a, b));
    const int16_t bounds = static_cast<int16_t>(a - b);
    if (bounds == 0 || rMax == rMin) return 0.0f;
    const double span = std::fabs(double(rMax) - double(rMin));
    const double r = rMin + span * std::fabs(double(clamped - a)) / std::fabs(double(bounds));
    return static_cast<float>(std::clamp(r, double(std::min(rMin, rMax)), double(std::max(rMin, rMax))));
}

}  // namespace NewSimulator
