/*
 * Counts physics steps, saves the pose list and reads the car's state. SetState installs or
 * removes the hook that FixedUpdate runs, and that hook raises the counter through SendData while
 * IsConnected holds. SaveData and GetCarState work independently of the hook: one empties the list
 * into a file named by the clock, the other asks the decoder for values by name, turns them into
 * text and parses them strictly.
 */
#include "vehicle/snapshot/WebSocketIO.h"

#include <charconv>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "foundation/ReflectJson.h"
#include "foundation/RobotCommonHelper.h"
#include "net/SocketHelper.h"
#include "vehicle/car/CarManager.h"
#include "vehicle/decoder/RobotAppSRDataMgr.h"

namespace {

std::function<std::chrono::system_clock::time_point()>& Clock() {
    static std::function<std::chrono::system_clock::time_point()> clock;
    return clock;
}

// 100-ns ticks from 0001-01-01 of the local time.
long long LocalTicks(std::chrono::system_clock::time_point now) {
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    const long long offset = local.tm_gmtoff;
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    constexpr long long kEpochTicks = 621355968000000000LL;  // 1970-01-01 in ticks
    // Microseconds times 10 are ticks. The offset is in seconds east of UTC, so one hour ahead
    // adds 3600 * 1000000 * 10 = 36000000000 ticks.
    return kEpochTicks + (sinceEpoch + offset * 1000000LL) * 10;
}

std::string Text(const RobotAppSRDataMgr::CarStateValue& v) {
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    if (auto* f = std::get_if<float>(&v)) return RobotCommonHelper::FloatText(*f);
    if (auto* i = std::get_if<int32_t>(&v)) return std::to_string(*i);
    return std::get<bool>(v) ? "True" : "False";
}

// Going through text lets GetCarState accept a number whether the decoder holds it as a string, a
// float or an integer.
std::string Answer(const RobotAppSRDataMgr* decoder, const char* name) {
    const auto v = decoder->GetCurCarStateByVariableName(name);
    if (!v) throw std::invalid_argument(std::string("car state \"") + name + "\" has no value");
    return Text(*v);
}

float Float(const std::string& s) {
    float v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size())
        throw std::invalid_argument("not a number: \"" + s + "\"");
    return v;
}

int32_t Int(const std::string& s) {
    int32_t v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be consumed: "3.0" stops at the point and raises instead of passing as
    // 3.
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size())
        throw std::invalid_argument("not an integer: \"" + s + "\"");
    return v;
}

}  // namespace

// The clock is shared by the whole process; passing an empty function brings the system clock
// back.
void WebSocketIO::SetClock(std::function<std::chrono::system_clock::time_point()> clock) { Clock() = std::move(clock); }

bool WebSocketIO::IsConnected() const { return car.Get() && SocketHelper::IsConnected(); }

void WebSocketIO::SendData() {
    if (IsConnected()) ++index;
}

void WebSocketIO::SetState(bool state) {
    // The hook captures this, so it must not outlive the object; OnDestroy and OnApplicationQuit
    // clear it.
    if (state) fixedUpdate = [this] { SendData(); };
    else fixedUpdate = nullptr;
}

void WebSocketIO::FixedUpdate() {
    if (fixedUpdate) fixedUpdate();
}

std::string WebSocketIO::SaveData() {
    const std::string json = refl::ToJsonValue(lst).dump();
    const auto now = Clock() ? Clock()() : std::chrono::system_clock::now();
    const std::string path = engine::Application::persistentDataPath() + "/path_" + std::to_string(LocalTicks(now)) + ".json";
    engine::Log::Info(path);
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) std::filesystem::remove(path);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("pose dump: cannot open " + path);
    out << json;
    // Closing flushes the buffer, so a late write error shows in the test below, before the list
    // is cleared.
    out.close();
    if (!out) throw std::runtime_error("pose dump: cannot write " + path);
    lst.clear();
    return path;
}

RobotCarStateModel WebSocketIO::GetCarState() const {
    (void)qorvi::Manager::CarManager::Instance().GetCurCarState();  // raises without a car
    const RobotAppSRDataMgr* decoder = RobotAppSRDataMgr::Instance();
    if (!decoder) throw std::logic_error("car-state decoder is gone");
    RobotCarStateModel m;
    m.CurCarSpeed = Float(Answer(decoder, "carSpeed"));
    m.CurEngineRpmSpeed = Float(Answer(decoder, "rotateSpeed"));
    // The gear must arrive as a whole number; a boolean answer becomes "True" or "False" and
    // raises in Int.
    m.gearsType = static_cast<::GearsType>(Int(Answer(decoder, "gear")));
    m.SteeringAngle = Float(Answer(decoder, "steeringWheel"));
    return m;
}
