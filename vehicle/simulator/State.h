#pragma once
// One decoded state frame of the simulator (23 bytes, big-endian): raw
// channels, channels scaled by the configured ranges, switch bits and a
// validity flag (head 0x55, tail 0x16, checksum = sum of bytes 1..20 mod 256).
#include <cstdint>
#include <span>
#include <string_view>

#include "vehicle/simulator/Gear.h"
#include "vehicle/simulator/StateConfig.h"

namespace NewSimulator {

class State {
public:
    static constexpr std::size_t kFrameLength = 23;

    State() = default;
    State(std::span<const uint8_t> data, const StateConfig& config);
    // From the 46-digit text form; the text carries no ranges, so every
    // scaled channel is 0. std::invalid_argument for a text of another length
    // or with a piece that is not hexadecimal.
    explicit State(std::string_view dataStr);

    void SetState(std::span<const uint8_t> data, const StateConfig& config);
    // The raw fields; std::invalid_argument for fewer than 23 bytes.
    void InitByByteData(std::span<const uint8_t> data);
    void InitDataByConfig();
    void InitData();
    // Works `valid` out again from the stored fields.
    void VaildCheck();

    // Maps data from [a, b] (either may be the larger) onto [rMin, rMax]:
    // a gives rMin, b gives rMax, values beyond stick to the ends; 0 when a == b
    // or rMin == rMax.
    static float SloveRange(int32_t data, int32_t a, int32_t b, float rMin, float rMax);
    static float SlowveRangeShort(int16_t data, int16_t a, int16_t b, float rMin, float rMax);

    float WheelPos() const { return wheelPos; }
    float Throttle() const { return throttle; }
    float Brake() const { return brake; }
    float Clutch() const { return clutch; }
    float Handbrake() const { return handbrake; }
    float SpareA() const { return spareACfg; }
    float SpareB() const { return spareBCfg; }
    bool Valid() const { return valid; }
    // The first of gear1..gear5 that is set, else RR for gearR, else R0.
    NewSimulator::Gear Gear() const;

    bool KEYACC() const { return keyACC; }
    bool KEYON() const { return keyON; }
    bool KEYStart() const { return keyStart; }
    bool Outlinelamp() const { return outlinelamp; }
    bool Lowbeam() const { return lowbeam; }
    bool Foglamp() const { return foglamp; }
    bool EmergencyLightSignalA() const { return emergencyLightSignalA; }
    bool Horn() const { return horn; }
    bool Gear1() const { return gear1; }
    bool Gear2() const { return gear2; }
    bool Gear3() const { return gear3; }
    bool Gear4() const { return gear4; }
    bool Gear5() const { return gear5; }
    bool GearR() const { return gearR; }
    bool TurnLeftbeam() const { return turnLeftbeam; }
    bool TurnRightbeam() const { return turnRightbeam; }
    bool Wiper() const { return wiper; }
    bool WiperInit() const { return wiperInit; }
    bool WiperLow() const { return wiperLow; }
    bool WiperHigh() const { return wiperHigh; }
    bool DataBUpKey() const { return dataBUpKey; }
    bool DataBDownKey() const { return dataBDownKey; }
    bool DataBCancel() const { return dataBCancel; }
    bool DataBComfirm() const { return dataBComfirm; }
    bool Highbeam() const { return highbeam; }
    bool HeadLight() const { return headLight; }
    bool DataBspareA() const { return dataBspareA; }
    bool DataBspareB() const { return dataBspareB; }
    bool DataBspareC() const { return dataBspareC; }
    bool DataBspareD() const { return dataBspareD; }
    bool DataBspareE() const { return dataBspareE; }
    bool DataBspareF() const { return dataBspareF; }
    bool EmergencyLightSignalB() const { return emergencyLightSignalB; }
    bool DataCUpKey() const { return dataCUpKey; }
    bool DataCDownKey() const { return dataCDownKey; }
    bool DataCCancel() const { return dataCCancel; }
    bool DataCComfirm() const { return dataCComfirm; }
    bool Taillight() const { return taillight; }
    bool MagLock() const { return magLock; }
    bool DataCspareA() const { return dataCspareA; }

    StateConfig config;
    uint8_t packageHead = 0;
    int32_t length = 0;
    int16_t srcWheelPos = 0;
    int32_t srcThrottle = 0;
    int32_t srcBrake = 0;
    int32_t srcClutch = 0;
    int32_t srcHandbrake = 0;
    int32_t spareA = 0;
    int32_t spareB = 0;
    int32_t inputDataA = 0;
    int32_t inputDataB = 0;
    int32_t inputDataC = 0;
    int32_t verifiedData = 0;
    uint8_t packageEnd = 0;
    int32_t validValue = 0;

private:
    float wheelPos = 0;
    float throttle = 0;
    float brake = 0;
    float clutch = 0;
    float handbrake = 0;
    float spareACfg = 0;
    float spareBCfg = 0;
    bool valid = false;

    bool keyACC = false;
    bool keyON = false;
    bool keyStart = false;
    bool outlinelamp = false;
    bool lowbeam = false;
    bool foglamp = false;
    bool emergencyLightSignalA = false;
    bool horn = false;
    bool gear1 = false;
    bool gear2 = false;
    bool gear3 = false;
    bool gear4 = false;
    bool gear5 = false;
    bool gearR = false;
    bool turnLeftbeam = false;
    bool turnRightbeam = false;
    bool wiper = false;
    bool wiperInit = false;
    bool wiperLow = false;
    bool wiperHigh = false;
    bool dataBUpKey = false;
    bool dataBDownKey = false;
    bool dataBCancel = false;
    bool dataBComfirm = false;
    bool highbeam = false;
    bool headLight = false;
    bool dataBspareA = false;
    bool dataBspareB = false;
    bool dataBspareC = false;
    bool dataBspareD = false;
    bool dataBspareE = false;
    bool dataBspareF = false;
    bool emergencyLightSignalB = false;
    bool dataCUpKey = false;
    bool dataCDownKey = false;
    bool dataCCancel = false;
    bool dataCComfirm = false;
    bool taillight = false;
    bool magLock = false;
    bool dataCspareA = false;
};

}  // namespace NewSimulator
