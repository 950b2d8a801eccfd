/*
 * Answers the panel's four HTTP endpoints from one JSON config and replies to brake instructions
 * found in the server's recorded frames. Requests go through Install's handlers, which send a raw
 * text if one is set and otherwise let Reply build the answer. The setters edit the same config
 * under the mutex, so later requests see the change. Brake answers depend on Tick being called: it
 * reads the new frames, queues the replies with a due time and sends those that are due.
 */
#include "devicesim/PanelService.h"

#include "devicesim/Server.h"
#include "devicesim/ServiceScenario.h"
#include "protocol/Smartdevice.pb.h"
#include "protocol/TwinkleEnvelope.h"

namespace devicesim {

namespace {

const char* kCamera = "/robot/camera/getCameraIpInfoByDeviceId";
const char* kStudent = "/robot/getStudentBaseInfo";
const char* kEvaluate = "/robot/getRobotPhoneScreenEvaluate";
const char* kCount = "/robot/screen-robot-count";

// Returns -1 for a character that is no hex digit, which lets Decode leave a malformed escape as
// it stands.
int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Undoes form encoding: "a%20b+c" becomes "a b c". A '%' without two hex digits after it, as in
// "5%" or "%zz", is copied unchanged.
std::string Decode(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && Hex(s[i + 1]) >= 0 && Hex(s[i + 2]) >= 0) {
            out += static_cast<char>(Hex(s[i + 1]) * 16 + Hex(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Splits on '&' and '=' before decoding, so an encoded %26 or %3D inside a value does not cut it.
// "a=1&b&a=2" gives a = "2" and b = "", since a repeated key keeps its last value.
std::map<std::string, std::string> Pairs(const std::string& text) {
    std::map<std::string, std::string> out;
    std::size_t pos = 0;
    while (pos <= text.size() && !text.empty()) {
        std::size_t end = text.find('&', pos);
        if (end == std::string::npos) end = text.size();
        std::string pair = text.substr(pos, end - pos);
        std::size_t eq = pair.find('=');
        if (!pair.empty()) out[Decode(pair.substr(0, eq))] = eq == std::string::npos ? "" : Decode(pair.substr(eq + 1));
        pos = end + 1;
        // Ends the loop after the last pair. With a trailing '&', as in "a=1&", one more round
        // sees an empty pair, which is skipped.
        if (end == text.size()) break;
    }
    return out;
}

}  // namespace

PanelService::PanelService(nlohmann::json config) : config_(std::move(config)) {
    // The lookups and setters index config_ by member name, which needs an object, so anything
    // else is replaced by an empty one.
    if (!config_.is_object()) config_ = nlohmann::json::object();
}

void PanelService::Install(Server& server) {
    for (const char* path : {kCamera, kStudent, kEvaluate, kCount}) {
        const std::string p = path;
        // The camera and student lookups carry their key in the body, the other two are plain
        // GETs.
        const std::string method = p == kCamera || p == kStudent ? "POST" : "GET";
        server.Handle(method, p, [this, p](const RecordedRequest& r) {
            {
                // The lock ends with this block because Reply takes the same mutex, which is not
                // recursive; holding it across the call would deadlock.
                std::lock_guard lock(mutex_);
                auto raw = raw_.find(p);
                if (raw != raw_.end()) return HttpReply::Json(raw->second);
            }
            return HttpReply::Json(Reply(p, Pairs(r.query), Pairs(r.body), r.body).dump());
        });
    }
}

// Builds the normal answer of one path. The code member is the text "0" for cameras and
// evaluations but the number 0 for students and the count, so keep the types apart when editing.
nlohmann::json PanelService::Reply(const std::string& path, const std::map<std::string, std::string>& query,
                                   const std::map<std::string, std::string>& form, const std::string& body) {
    std::lock_guard lock(mutex_);
    // Gives a reference into config_, valid while the lock is held. A section that is missing or
    // not an object reads as empty, so the callers need no check of their own.
    auto section = [&](const char* name) -> const nlohmann::json& {
        static const nlohmann::json empty = nlohmann::json::object();
        auto it = config_.find(name);
        return it != config_.end() && it->is_object() ? *it : empty;
    };
    auto get = [](const std::map<std::string, std::string>& m, const std::string& k) {
        auto it = m.find(k);
        return it == m.end() ? std::string() : it->second;
    };
    if (path == kCamera) {
        // Parsing without exceptions turns a broken body into a discarded value, which is no
        // object, so the device id becomes empty.
        nlohmann::json request = nlohmann::json::parse(body, nullptr, false);
        std::string device = request.is_object() ? request.value("deviceId", "") : "";
        const nlohmann::json& cameras = section("cameras");
        // An unknown device still gets a success reply, with null as its camera record.
        nlohmann::json vo = cameras.contains(device) ? cameras[device] : nlohmann::json(nullptr);
        return {{"code", "0"}, {"msg", "OK"}, {"result", {{"robotCameraConfigVO", vo}}}};
    }
    if (path == kStudent) {
        const nlohmann::json& students = section("students");
        std::string user = get(form, "userId");
        // Unlike the other lookups, an unknown student is an error: code 1 and no result member.
        if (!students.contains(user)) return {{"code", 1}, {"msg", "no such student"}};
        return {{"code", 0}, {"msg", "OK"}, {"result", students[user]}};
    }
    if (path == kEvaluate) {
        const nlohmann::json& evaluations = section("evaluations");
        std::string user = get(query, "userId");
        nlohmann::json list = evaluations.contains(user) ? evaluations[user] : nlohmann::json::array();
        return {{"code", "0"}, {"msg", "OK"}, {"result", list}};
    }
    const nlohmann::json& count = section("count");
    return {{"code", 0},
            {"msg", "OK"},
            {"result",
             {{"standbyCount", count.value("standbyCount", 0)}, {"trainingCount", count.value("trainingCount", 0)}}}};
}

void PanelService::SetCamera(const std::string& deviceId, nlohmann::json vo) {
    std::lock_guard lock(mutex_);
    // Indexing creates the section when the config had none; the setters below rely on this too.
    config_["cameras"][deviceId] = std::move(vo);
}
void PanelService::SetStudent(const std::string& userId, nlohmann::json info) {
    std::lock_guard lock(mutex_);
    config_["students"][userId] = std::move(info);
}
void PanelService::SetEvaluations(const std::string& userId, nlohmann::json list) {
    std::lock_guard lock(mutex_);
    config_["evaluations"][userId] = std::move(list);
}
void PanelService::SetCount(int standbyCount, int trainingCount) {
    std::lock_guard lock(mutex_);
    config_["count"] = {{"standbyCount", standbyCount}, {"trainingCount", trainingCount}};
}
void PanelService::SetBrake(double delaySeconds, bool answer) {
    std::lock_guard lock(mutex_);
    config_["brake"] = {{"delay", delaySeconds}, {"answer", answer}};
}
void PanelService::SetRawReply(const std::string& path, std::optional<std::string> body) {
    std::lock_guard lock(mutex_);
    if (body)
        raw_[path] = *body;
    else
        raw_.erase(path);
}

int PanelService::InstructionCount() const {
    std::lock_guard lock(mutex_);
    return instructions_;
}

// Expects seconds to grow from call to call. With a delay of 0.5, an instruction first seen at
// 10.0 is due at 10.5 and goes out with the first Tick at or after that time; with delay 0 it goes
// out in the same Tick.
void PanelService::Tick(Server& server, double seconds) {
    std::vector<RecordedFrame> frames = server.Frames();
    std::vector<Pending> due;
    {
        std::lock_guard lock(mutex_);
        now_ = seconds;
        const nlohmann::json brake = config_.value("brake", nlohmann::json::object());
        const double delay = brake.value("delay", 0.5);
        const bool answer = brake.value("answer", true);
        if (frames.size() < framesSeen_) framesSeen_ = 0;   // the records were cleared
        // framesSeen_ is the index of the first frame not yet examined, so an instruction is
        // counted and queued once although Frames returns the earlier ones again.
        for (std::size_t i = framesSeen_; i < frames.size(); ++i) {
            auto envelope = protocol::Unwrap(frames[i].bytes);
            if (!envelope || envelope.Value().kind != SmartDeviceType::SystemInstruction) continue;
            SystemInstruction instruction;
            if (!instruction.ParseFromString(envelope.Value().payload)) continue;
            // Counted even when answering is switched off.
            ++instructions_;
            // The delay is fixed here, so a later SetBrake does not move replies already queued.
            // Code 2 yields result 1, other codes yield 0.
            if (answer)
                pending_.push_back({seconds + delay, instruction.deviceid(), instruction.instructioncode() == 2 ? 1 : 0});
        }
        framesSeen_ = frames.size();
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (it->at <= seconds) {
                due.push_back(*it);
                // erase invalidates the iterator and returns the next element, so the loop steps
                // forward by hand only when nothing was removed.
                it = pending_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Sent after the lock is released, so the mutex is not held during network calls.
    for (const Pending& p : due) {
        SystemBreakResultResp message;
        message.set_deviceid(p.deviceId);
        message.set_instructioncode(p.result);
        server.SendToAll(ServiceScenario::Frame(SmartDeviceType::SmartDeviceBreakResultResp, message));
    }
}

}  // namespace devicesim
