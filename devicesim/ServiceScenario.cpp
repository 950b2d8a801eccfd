/*
 * Plays the device service from a JSON config: connection events arrive through OnStart, OnFrame
 * and OnLogin, while Tick advances the scripted part. Outgoing protobuf messages pass through
 * Frame, which wraps them in an envelope; login and logout answers go to the asking connection,
 * notices and motion samples to all open ones. Tick turns scenario time into due cues and track
 * samples, deriving heading, speed and steering from neighbouring track points. Its two positions,
 * nextCue_ and samplesSent_, only move forward and are guarded by mutex_. Cues must be in time
 * order, which Load takes care of, and WithGeneratedCars can enlarge a config before a scenario is
 * built from it.
 */
#include "devicesim/ServiceScenario.h"

#include <google/protobuf/util/json_util.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "devicesim/Server.h"
#include "protocol/Smartdevice.pb.h"
#include "protocol/TwinkleEnvelope.h"

namespace devicesim {

namespace {

// Reads a member leniently: a missing or null one gives an empty text, a string comes back without
// quotes, and anything else as its JSON text, so a device id written as 7 in the scenario becomes
// "7".
std::string Text(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// Goes through JSON text so that protobuf's own parser does the field mapping. A value that does
// not fit its field throws.
void FromJson(const nlohmann::json& j, google::protobuf::Message& message) {
    google::protobuf::util::JsonParseOptions options;
    // Lets scenario entries carry extra members that the message does not define.
    options.ignore_unknown_fields = true;
    auto status = google::protobuf::util::JsonStringToMessage(j.dump(), &message, options);
    if (!status.ok()) throw std::runtime_error("scenario: message: " + std::string(status.message()));
}

// Heading of the leg from point k to point k+1, in degrees (0 along +z, 90 along +x).
double LegYaw(const nlohmann::json& points, std::size_t k) {
    // Both indices wrap, so the last point's leg leads back to the first and callers may pass a
    // running sample number.
    const auto& a = points[k % points.size()];
    const auto& b = points[(k + 1) % points.size()];
    const double dx = b.at(0).get<double>() - a.at(0).get<double>(), dz = b.at(2).get<double>() - a.at(2).get<double>();
    // Points closer than 1e-9 have no direction. NaN marks that, because 0 is a valid heading;
    // callers must test for it.
    if (dx * dx + dz * dz < 1e-18) return std::nan("");
    return std::atan2(dx, dz) * 180.0 / 3.14159265358979323846;
}

// How far the heading turns from leg k to leg k+n, in degrees (positive to the right).
double TurnAhead(const nlohmann::json& points, std::size_t k, std::size_t n) {
    const double from = LegYaw(points, k), to = LegYaw(points, k + n);
    if (std::isnan(from) || std::isnan(to)) return 0;
    // Brings the difference into -180 up to but not including 180, so crossing the half-turn mark
    // does not look like a near full circle. From 170 to -170: -340 + 540 = 200, the remainder by
    // 360 is 200, minus 180 gives 20 degrees to the right.
    double d = std::fmod(to - from + 540.0, 360.0) - 180.0;
    return d;
}

// The steering-wheel angle that takes the car round the bend at point k+1:
// the front wheels' angle for the turn over one leg, times a usual steering
// ratio of 15, at most one and a half turns of the wheel.
double SteeringWheelDegrees(const nlohmann::json& points, std::size_t k) {
    constexpr double kWheelbase = 2.6, kRatio = 15.0, kLimit = 540.0, kPi = 3.14159265358979323846;
    const double turn = TurnAhead(points, k, 1) * kPi / 180.0;
    const auto& a = points[k % points.size()];
    const auto& b = points[(k + 1) % points.size()];
    const double dx = b.at(0).get<double>() - a.at(0).get<double>(), dz = b.at(2).get<double>() - a.at(2).get<double>();
    const double leg = std::sqrt(dx * dx + dz * dz);
    // Guards the division by the leg's length; a standing car or a straight road keeps the wheel
    // centred.
    if (leg < 1e-9 || turn == 0) return 0;
    // Turn divided by leg is the curvature of the path, and the arctangent of wheelbase times
    // curvature is the front wheels' angle. A 10 degree turn over a 10 m leg: 2.6 * 0.1745 / 10 =
    // 0.0454, about 2.6 degrees at the wheels and 39 at the steering wheel.
    const double wheel = std::atan(kWheelbase * turn / leg) * 180.0 / kPi;
    return std::clamp(std::round(wheel * kRatio), -kLimit, kLimit);
}

// A decimal text with one digit after the point, as the devices send speeds.
std::string Fixed1(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

}  // namespace

// Takes the config as it is. Cues handed in this way must already be ordered by "at", since only
// Load sorts them.
ServiceScenario::ServiceScenario(nlohmann::json config) : Scenario(std::move(config)) {}

// Throws std::runtime_error naming the path when the file cannot be opened or is not valid JSON.
std::shared_ptr<ServiceScenario> ServiceScenario::Load(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("scenario: open: " + path);
    nlohmann::json config;
    try {
        config = nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error("scenario: parse: " + path + ": " + e.what());
    }
    if (config.contains("cues") && config["cues"].is_array()) {
        auto& cues = config["cues"];
        // Tick stops at the first cue that is not yet due, so an unsorted early cue would wait
        // behind a later one. The stable sort keeps cues of equal time in file order; a cue
        // without "at" counts as time 0.
        std::stable_sort(cues.begin(), cues.end(), [](const nlohmann::json& a, const nlohmann::json& b) {
            return a.value("at", 0.0) < b.value("at", 0.0);
        });
    }
    return std::make_shared<ServiceScenario>(std::move(config));
}

// Throws with the envelope's error text when wrapping fails, so the senders need no result check
// of their own.
std::string ServiceScenario::Frame(SmartDeviceType kind, const google::protobuf::Message& inner) {
    auto frame = protocol::Wrap(kind, inner);
    if (!frame) throw std::runtime_error(frame.Error().text);
    return frame.Value();
}

// Built anew from the config on each call. Without a roster array the frame is still valid and
// simply lists nobody.
std::string ServiceScenario::RosterFrame() const {
    WebCarPageInfoResultMessage roster;
    if (auto it = Config().find("roster"); it != Config().end() && it->is_array())
        for (const auto& entry : *it) FromJson(entry, *roster.add_studentpageinfo());
    return Frame(SmartDeviceType::WebCarPageInfoResult, roster);
}

void ServiceScenario::OnStart(Server& server) {
    // {"resources": {"description": "assets/school/school.json", "packages": "<build>/assets/school/packages"}}
    if (auto r = Config().find("resources"); r != Config().end() && r->is_object())
        resources_ = ResourceService::Install(server, *r);
    auto it = Config().find("http");
    if (it == Config().end() || !it->is_array()) return;
    for (const auto& endpoint : *it) {
        std::string method = endpoint.value("method", "GET");
        std::string path = endpoint.value("path", "/");
        int status = endpoint.value("status", 200);
        nlohmann::json reply = endpoint.contains("reply") ? endpoint["reply"] : nlohmann::json::object();
        // A string reply is sent exactly as written, while other JSON is serialized; a missing
        // reply yields "{}". The text is made once here and copied into the handler, which
        // therefore does not touch the config later.
        std::string body = reply.is_string() ? reply.get<std::string>() : reply.dump();
        // Form posts get JSON back like everything else.
        server.Handle(method, path, [body, status](const RecordedRequest&) { return HttpReply::Json(body, status); });
    }
}

// Bytes that do not unwrap as an envelope, and kinds other than login and logout, are ignored
// without an answer.
void ServiceScenario::OnFrame(Server& server, ConnectionId connection, const std::string& bytes) {
    auto envelope = protocol::Unwrap(bytes);
    if (!envelope) return;
    const protocol::Envelope& e = envelope.Value();
    if (e.kind == SmartDeviceType::WebQorviAppLoginReq) {
        OnLogin(server, connection, e.payload);
    } else if (e.kind == SmartDeviceType::WebQorviAppLogoutReq) {
        ++logouts_;
        server.Send(connection, Frame(SmartDeviceType::WebLogoutResult, WebLoginReqMessage{}));
    }
}

void ServiceScenario::OnLogin(Server& server, ConnectionId connection, const std::string& loginBytes) {
    // Counted before the replies are sent, so a test that has received them already finds
    // LoginCount raised.
    ++logins_;
    WebLoginReqMessage login;
    login.ParseFromString(loginBytes);
    WebLoginReqMessage reply;
    // The logon result echoes the client id from the request, and the roster follows it on the
    // same connection.
    reply.set_clientid(login.clientid());
    server.Send(connection, Frame(SmartDeviceType::WebLogonResult, reply));
    server.Send(connection, RosterFrame());
}

// Accepts one roster entry or an array of them; an array travels as a single notice holding all
// entries.
void ServiceScenario::SendLogon(Server& server, const nlohmann::json& entry) {
    NotifyWebDeviceLogonResultMessage message;
    if (entry.is_array())
        for (const auto& e : entry) FromJson(e, *message.add_studentpageinfo());
    else
        FromJson(entry, *message.add_studentpageinfo());
    server.SendToAll(Frame(SmartDeviceType::NotifyWebDeviceLogonResult, message));
}

void ServiceScenario::SendLogout(Server& server, const std::string& deviceId, const std::string& userId) {
    NotifyWebDeviceLogoutResultMessage message;
    message.set_deviceid(deviceId);
    message.set_userid(userId);
    server.SendToAll(Frame(SmartDeviceType::NotifyWebDeviceLogoutResult, message));
}

void ServiceScenario::SendCall(Server& server, const std::string& deviceId, const std::string& stuName) {
    RobotCallReqMessage message;
    message.set_deviceid(deviceId);
    message.set_stuname(stuName);
    server.SendToAll(Frame(SmartDeviceType::RobotCallReqMessage, message));
}

void ServiceScenario::SendCallSignal(Server& server, const std::string& deviceId, const std::string& msgCode,
                                     const std::string& openVideoId) {
    ScreenAviResp message;
    message.set_deviceid(deviceId);
    message.set_msgcode(msgCode);
    message.set_openvideoid(openVideoId);
    server.SendToAll(Frame(SmartDeviceType::ScreenAviResp, message));
}

void ServiceScenario::SendBrakeResult(Server& server, const std::string& deviceId, int instructionCode) {
    SystemBreakResultResp message;
    message.set_deviceid(deviceId);
    message.set_instructioncode(instructionCode);
    server.SendToAll(Frame(SmartDeviceType::SmartDeviceBreakResultResp, message));
}

void ServiceScenario::SendCourse(Server& server, const std::string& deviceId, const std::string& coursePhase) {
    RobotTrainingCourseRespMessage message;
    message.set_deviceid(deviceId);
    message.set_coursephase(coursePhase);
    server.SendToAll(Frame(SmartDeviceType::RobotTrainingCourseRespMessage, message));
}

void ServiceScenario::SendError(Server& server, const std::string& deviceId, const std::string& errDesc) {
    PhoneErrorCourseInfoResultMessage message;
    message.set_deviceid(deviceId);
    message.set_errdesc(errDesc);
    server.SendToAll(Frame(SmartDeviceType::PhoneErrorCourseInfoResult, message));
}

// Short form for a bare position: identity rotation, no car state or signals, and the default
// timestamp 0.
void ServiceScenario::SendMotion(Server& server, const std::string& deviceId, double x, double y, double z) {
    SendMotion(server, deviceId, x, y, z, R"({"x":0,"y":0,"z":0,"w":1})", "", "");
}

void ServiceScenario::SendMotion(Server& server, const std::string& deviceId, double x, double y, double z,
                                 const std::string& rot, const std::string& info, const std::string& signal,
                                 std::int64_t timestamp) {
    RobotMotionTrailResult sample;
    sample.set_deviceid(deviceId);
    sample.set_timestamp(timestamp);
    // Position travels as JSON text inside a string field, in the same way as rotation, info and
    // signal.
    sample.set_pos(nlohmann::json{{"x", x}, {"y", y}, {"z", z}}.dump());
    sample.set_rot(rot);
    sample.set_info(info);
    sample.set_signal(signal);
    server.SendToAll(Frame(SmartDeviceType::RobotMotionTrailResult, sample));
}

// Maps a cue's "kind" to its sender; an unknown kind sends nothing. The text members may be
// strings or numbers in the scenario, but "instructionCode" is read as a number and a string there
// throws.
void ServiceScenario::FireCue(Server& server, const nlohmann::json& cue) {
    std::string kind = cue.value("kind", "");
    std::string device = Text(cue, "deviceid");
    if (kind == "logon") SendLogon(server, cue.contains("entry") ? cue["entry"] : nlohmann::json::object());
    else if (kind == "logout") SendLogout(server, device, Text(cue, "userId"));
    else if (kind == "call") SendCall(server, device, Text(cue, "stuName"));
    else if (kind == "callSignal") SendCallSignal(server, device, Text(cue, "msgCode"), Text(cue, "openVideoId"));
    else if (kind == "brake") SendBrakeResult(server, device, cue.value("instructionCode", 0));
    else if (kind == "course") SendCourse(server, device, Text(cue, "coursePhase"));
    else if (kind == "error") SendError(server, device, Text(cue, "errDesc"));
}

void ServiceScenario::Tick(Server& server, double seconds) {
    // Held through the whole tick so that two concurrent ticks cannot send a cue or sample twice.
    // The mutex is not recursive, so the senders called from here must not lock it.
    std::lock_guard lock(mutex_);
    // A late tick fires all the cues it has passed, in order. The index advances before FireCue
    // runs, so a cue that throws is not tried again on the next tick.
    if (auto it = Config().find("cues"); it != Config().end() && it->is_array()) {
        while (nextCue_ < it->size() && (*it)[nextCue_].value("at", 0.0) <= seconds) FireCue(server, (*it)[nextCue_++]);
    }
    double interval = Config().value("sampleInterval", 0.2);
    // An interval of zero or less turns motion off, and also protects the division below; cues
    // have fired by then.
    if (interval <= 0) return;
    auto tracks = Config().find("tracks");
    if (tracks == Config().end() || !tracks->is_object()) return;
    auto motion = Config().find("motion");
    const bool hasMotion = motion != Config().end() && motion->is_object();
    // Number of whole intervals elapsed, which is how many samples should be out by now. At 0.5 s
    // with an interval of 0.2 that is 2, so samples 0 and 1 are sent; a delayed tick catches up by
    // sending the missed ones in one burst.
    auto due = static_cast<std::int64_t>(std::floor(seconds / interval));
    const std::int64_t base = Config().value("timestampBase", std::int64_t{1767225600000});
    for (; samplesSent_ < due; ++samplesSent_) {
        // The service stamps each sample with its device time.
        const auto stamp = base + static_cast<std::int64_t>(std::llround(double(samplesSent_) * interval * 1000));
        for (auto& [device, points] : tracks->items()) {
            // One unusable track is skipped without holding back the other cars. The check for
            // empty also keeps the modulo below from dividing by zero.
            if (!points.is_array() || points.empty()) continue;
            const auto k = static_cast<std::size_t>(samplesSent_);
            const auto& p = points[k % points.size()];
            const double x = p.at(0).get<double>(), y = p.at(1).get<double>(), z = p.at(2).get<double>();
            // Without a motion object the iterator is only a placeholder; the test below checks
            // hasMotion first, so it is not compared with the end of something that is not an
            // object.
            auto m = hasMotion ? motion->find(device) : motion;
            if (!hasMotion || m == motion->end() || !m->is_object()) {
                SendMotion(server, device, x, y, z, R"({"x":0,"y":0,"z":0,"w":1})", "", "", stamp);
                continue;
            }
            // Heading and speed toward the next point of the loop.
            const auto& q = points[(k + 1) % points.size()];
            const double dx = q.at(0).get<double>() - x, dy = q.at(1).get<double>() - y,
                         dz = q.at(2).get<double>() - z;
            const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
            // Stays the identity rotation when the next point coincides with this one, as there is
            // no direction to face.
            nlohmann::json rot = {{"x", 0}, {"y", 0}, {"z", 0}, {"w", 1}};
            if (distance > 1e-9) {
                const double yaw = std::atan2(dx, dz);
                // Quaternion for a turn about the vertical axis, hence the half angles. Driving
                // along +x gives a yaw of 90 degrees and y = w = 0.707.
                rot = {{"x", 0}, {"y", std::sin(yaw / 2)}, {"z", 0}, {"w", std::cos(yaw / 2)}};
            }
            // Metres per interval to km/h: 0.5 m in 0.2 s is 2.5 m/s, or 9 km/h, for which the
            // next line gives 800 + 9 * 40 = 1160 rpm.
            const double speed = distance / interval * 3.6;
            const double rpm = speed > 0 ? std::round(800 + speed * 40) : 800;
            const double steering = SteeringWheelDegrees(points, k);
            const int gear = m->value("gear", 8);
            nlohmann::json info = {{"CurCarSpeed", speed},
                                   {"CurEngineRpmSpeed", rpm},
                                   {"SteeringAngle", steering},
                                   {"GearsType", gear}};
            // The car's raw signals as the device reports them; the scenario's
            // own members (GPS, brake system, training mode) stay as given.
            const double turn = TurnAhead(points, k, 3);
            // Formats differ by key: s28 and s7 are texts, while s9 is a number holding tenths of
            // a degree around a centre of 32768, so 39 degrees to the right gives 33158 and 39 to
            // the left 32378.
            nlohmann::json signal = {{"s28", Fixed1(speed)},
                                     {"s7", std::to_string(static_cast<long long>(rpm))},
                                     {"s9", 32768 + static_cast<long long>(std::lround(steering * 10))},
                                     {"s5", 0},
                                     {"s4", speed > 0 ? 0 : 1},
                                     {"s31", "1_0"},
                                     {"s13", turn < -1 ? 1 : 0},
                                     {"s14", turn > 1 ? 1 : 0},
                                     {"mode", ""},
                                     {"s57", 0}};
            // Runs last so that the scenario's own members win over the computed ones and may add
            // further keys.
            if (auto given = m->find("signal"); given != m->end() && given->is_object())
                for (auto& [key, value] : given->items()) signal[key] = value;
            SendMotion(server, device, x, y, z, rot.dump(), info.dump(), signal.dump(), stamp);
        }
    }
}

// Counts from 1 and pads to at least five digits; WithGeneratedCars uses this id as the key in
// roster, tracks and motion alike.
std::string ServiceScenario::GeneratedId(int index) {
    char id[16];
    std::snprintf(id, sizeof id, "GEN%05d", index + 1);
    return id;
}

nlohmann::json ServiceScenario::WithGeneratedCars(nlohmann::json config, int cars) {
    // Leaves the config wholly unchanged, including its sample interval.
    if (cars <= 0) return config;
    // Indexing creates a missing member as null, so absent and wrongly typed members both become
    // empty containers here. Existing entries are kept and the generated ones added to them.
    if (!config["roster"].is_array()) config["roster"] = nlohmann::json::array();
    if (!config["tracks"].is_object()) config["tracks"] = nlohmann::json::object();
    if (!config["motion"].is_object()) config["motion"] = nlohmann::json::object();
    // Picked before generated entries are added, so it comes from the scenario itself. If no
    // motion entry has a signal, the empty object overrides nothing in Tick.
    nlohmann::json signal = nlohmann::json::object();
    for (const auto& [device, m] : config["motion"].items()) {
        if (m.is_object() && m.contains("signal")) {
            signal = m["signal"];
            break;
        }
    }
    // Applies to the scenario's own tracks too: a track made for 0.2 s per point now runs twice as
    // fast, and its computed speed doubles.
    config["sampleInterval"] = 0.1;
    // Smallest square grid that holds all cars: 10 cars give 4 columns.
    const int columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(double(cars)))));
    constexpr double kSpacing = 6.0, kRadius = 2.0;
    for (int i = 0; i < cars; ++i) {
        const std::string id = GeneratedId(i);
        char plate[16], user[16];
        std::snprintf(plate, sizeof plate, "B%05d", i + 1);
        std::snprintf(user, sizeof user, "GU%05d", i + 1);
        config["roster"].push_back({{"deviceid", id},
                                    {"stuName", "学员" + std::to_string(i + 1)},
                                    {"carNumber", std::string("粤") + plate},
                                    {"userId", user},
                                    {"breakStatus", "0"}});
        // Integer division picks row and column and shifts the grid towards the origin. With 4
        // columns, car 0 is centred at (-12, -12) and car 9, in column 1 of row 2, at (-6, 0).
        // Circles of radius 2 at a spacing of 6 leave 2 m between neighbours.
        const double cx = (i % columns - columns / 2) * kSpacing, cz = (i / columns - columns / 2) * kSpacing;
        nlohmann::json points = nlohmann::json::array();
        for (int k = 0; k < kGeneratedLoopPoints; ++k) {
            // Each car starts one point, 9 degrees, further round than the one before, and the
            // phases repeat after 40 cars. At 0.1 s per point a lap takes 4 s, about 11.3 km/h;
            // the bend is so tight that the steering angle reaches its 540 degree limit.
            const double angle = 2 * M_PI * double((k + i) % kGeneratedLoopPoints) / kGeneratedLoopPoints;
            points.push_back({cx + kRadius * std::sin(angle), 0.0, cz + kRadius * std::cos(angle)});
        }
        config["tracks"][id] = std::move(points);
        config["motion"][id] = {{"gear", 1}, {"signal", signal}};
    }
    return config;
}

}  // namespace devicesim
