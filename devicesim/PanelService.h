#pragma once
// The device service's side of the detail panel: the camera record of each
// device, the students' base information (a form body, whatever its
// content type says), the course evaluations, the car count, and the
// answers to remote-brake instructions (kind 29 answered with kind 30 after
// a delay, or never). Install registers the endpoints on a server; Tick
// answers the instructions received so far. Setters may be called from any
// thread.
//
// Config (JSON):
//   "cameras":     {"<deviceId>": robotCameraConfigVO (object or null)}
//   "students":    {"<userId>": StudentInformation}
//   "evaluations": {"<userId>": [{"courseKey","evaluate","evaluateStatus"}, ...]}
//   "count":       {"standbyCount": n, "trainingCount": n}
//   "brake":       {"delay": seconds (default 0.5), "answer": true}
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace devicesim {

class Server;

class PanelService {
public:
    explicit PanelService(nlohmann::json config = nlohmann::json::object());

    void Install(Server& server);

    void SetCamera(const std::string& deviceId, nlohmann::json vo);
    void SetStudent(const std::string& userId, nlohmann::json info);
    void SetEvaluations(const std::string& userId, nlohmann::json list);
    void SetCount(int standbyCount, int trainingCount);
    void SetBrake(double delaySeconds, bool answer);
    // The exact reply text of a path from now on (broken replies for tests); none: back to the normal one.
    void SetRawReply(const std::string& path, std::optional<std::string> body);

    // Scenario time: answers each brake instruction once its delay has passed
    // (instruction 2 with 1 = braked, 3 with 0 = released).
    void Tick(Server& server, double seconds);
    int InstructionCount() const;

private:
    nlohmann::json Reply(const std::string& path, const std::map<std::string, std::string>& query,
                         const std::map<std::string, std::string>& form, const std::string& body);

    mutable std::mutex mutex_;
    nlohmann::json config_;
    std::map<std::string, std::string> raw_;
    std::size_t framesSeen_ = 0;
    struct Pending {
        double at;
        std::string deviceId;
        int result;
    };
    std::vector<Pending> pending_;
    int instructions_ = 0;
    double now_ = 0;
};

}  // namespace devicesim
