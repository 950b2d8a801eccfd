#pragma once
// The device service's behaviour, driven by a scenario file: it answers a
// login (kind 4) with kinds 5 and 8 (the scenario's roster) and a logout
// (kind 6) with kind 7, streams motion samples along scripted tracks, sends
// roster notices (20, 21), call requests and signalling (24, 38), brake
// results (30), course phases (34) and error notices (36) on cue, and
// answers the scenario's HTTP endpoints. Senders may be called from any
// thread; Tick drives the scripted part.
//
// Scenario file (JSON):
//   "roster":   [StudentPageInfoMessage as JSON, ...]
//   "tracks":   {"<deviceid>": [[x,y,z], ...], ...}   one point per sample, looping
//   "sampleInterval": seconds between samples (default 0.2)
//   "timestampBase": the first track sample's "timestamp" in ms; later ones add the scenario time (default
//               1767225600000)
//   "motion":   {"<deviceid>": {"gear": n, "signal": {...}}}   optional per track: samples then face the
//               next point and carry the car state (speed to it in km/h, engine speed, steering, the gear)
//               in `info` and in the signal keys the strip reads; the given signal members (e.g. GPS
//               "s23"/"s22", "s31", "mode") replace the made ones
//   "cues":     [{"at": seconds, "kind": "logon"|"logout"|"call"|"callSignal"|"brake"|"course"|"error", ...}]
//   "http":     [{"method","path","reply": JSON (any), "status": 200}]
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devicesim/ResourceService.h"
#include "devicesim/Scenario.h"
#include "protocol/SmartDeviceType.h"

namespace google::protobuf {
class Message;
}

namespace devicesim {

class ServiceScenario : public Scenario {
public:
    explicit ServiceScenario(nlohmann::json config = nlohmann::json::object());
    static std::shared_ptr<ServiceScenario> Load(const std::string& path);

    void OnStart(Server& server) override;
    void OnFrame(Server& server, ConnectionId connection, const std::string& bytes) override;
    void OnLogin(Server& server, ConnectionId connection, const std::string& loginBytes) override;

    // One frame: envelope of `kind` around `inner`.
    static std::string Frame(SmartDeviceType kind, const google::protobuf::Message& inner);
    // Kind 8 with the scenario's roster.
    std::string RosterFrame() const;

    void SendLogon(Server& server, const nlohmann::json& entry);
    void SendLogout(Server& server, const std::string& deviceId, const std::string& userId);
    void SendCall(Server& server, const std::string& deviceId, const std::string& stuName);
    void SendCallSignal(Server& server, const std::string& deviceId, const std::string& msgCode,
                        const std::string& openVideoId);
    void SendBrakeResult(Server& server, const std::string& deviceId, int instructionCode);
    void SendCourse(Server& server, const std::string& deviceId, const std::string& coursePhase);
    void SendError(Server& server, const std::string& deviceId, const std::string& errDesc);
    void SendMotion(Server& server, const std::string& deviceId, double x, double y, double z);
    // With the rotation, car-state and signal JSON texts.
    void SendMotion(Server& server, const std::string& deviceId, double x, double y, double z, const std::string& rot,
                    const std::string& info, const std::string& signal, std::int64_t timestamp = 0);

    // `config` with `cars` generated cars added, for load runs: roster entries "GEN00001"... (plate, student,
    // user id), each with its own loop of kGeneratedLoopPoints samples (a 2 m circle, cars 6 m apart in a grid
    // around the origin, phases spread) and a "motion" entry (gear, the signal of the scenario's first motion
    // entry, so the area pick keeps them on its area); samples at 10 Hz ("sampleInterval" 0.1, for every track).
    static constexpr int kGeneratedLoopPoints = 40;
    static nlohmann::json WithGeneratedCars(nlohmann::json config, int cars);
    static std::string GeneratedId(int index);   // "GEN00001" for index 0

    // Scenario time `seconds` since start: fires due cues once and streams
    // the samples due since the last tick.
    void Tick(Server& server, double seconds);

    int LoginCount() const { return logins_.load(); }
    int LogoutCount() const { return logouts_.load(); }

private:
    void FireCue(Server& server, const nlohmann::json& cue);

    std::atomic<int> logins_{0};
    std::atomic<int> logouts_{0};
    std::mutex mutex_;
    std::size_t nextCue_ = 0;
    std::int64_t samplesSent_ = 0;
    std::unique_ptr<ResourceService> resources_;  // the school's packages, when the scenario names them
};

}  // namespace devicesim
