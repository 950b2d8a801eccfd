#include "livemap/CarController.h"

#include <simdjson.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <random>

#include "engine/app/Log.h"
#include "engine/app/LogThrottle.h"
#include "engine/app/Settings.h"
#include "engine/core/FieldIo.h"
#include "engine/core/JsonDepth.h"
#include "engine/core/Loop.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "foundation/Reflection.h"
#include "livemap/AreaData.h"
#include "livemap/CameraControl.h"
#include "livemap/WebGlMger.h"
#include "net/AllState.h"
#include "panels/SetMessageToText.h"
#include "panels/UpdateInfomation.h"
#include "protocol/Smartdevice.pb.h"

using engine::Quaternion;
using engine::Vector3;
using qorvi::Manager::EventManager;

namespace {

// One parser per thread, reused: the sample texts are small and frequent.
// Deeper nesting than the other readers take is refused here too (DEPTH_ERROR).
simdjson::dom::parser& Parser() {
    thread_local simdjson::dom::parser parser = [] {
        simdjson::dom::parser p;
        // On failure the parser allocates itself at its first parse, with the default depth.
        if (p.allocate(simdjson::dom::MINIMAL_DOCUMENT_CAPACITY, engine::kMaxJsonDepth) != simdjson::SUCCESS) return p;
        return p;
    }();
    return parser;
}

// One member of a JSON object as the readers see it.
struct Member {
    enum class Kind { Missing, Null, Double, Int64, Uint64, String, Other } kind = Kind::Missing;
    double d = 0;
    std::int64_t i = 0;
    std::uint64_t u = 0;
    std::string_view s;
};

Member FromDom(const simdjson::dom::object& obj, std::string_view key) {
    Member m;
    simdjson::dom::element e;
    if (obj.at_key(key).get(e) != simdjson::SUCCESS) return m;
    switch (e.type()) {
        case simdjson::dom::element_type::NULL_VALUE: m.kind = Member::Kind::Null; break;
        case simdjson::dom::element_type::DOUBLE: m.kind = Member::Kind::Double; m.d = e.get_double().value_unsafe(); break;
        case simdjson::dom::element_type::INT64: m.kind = Member::Kind::Int64; m.i = e.get_int64().value_unsafe(); break;
        case simdjson::dom::element_type::UINT64: m.kind = Member::Kind::Uint64; m.u = e.get_uint64().value_unsafe(); break;
        case simdjson::dom::element_type::STRING: m.kind = Member::Kind::String; m.s = e.get_string().value_unsafe(); break;
        default: m.kind = Member::Kind::Other; break;
    }
    return m;
}

// A decimal number text in JSON form as the nearest double. Short ones
// (up to 15 digits, up to 22 after the point, no exponent) are exact by one
// division of two exactly held values; others go to from_chars.
bool Decimal(const char* p, const char* e, double& out) {
    static constexpr double kTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* q = p;
    const bool negative = q != e && *q == '-';
    if (negative) ++q;
    std::uint64_t m = 0;
    int digits = 0, after = -1;
    for (; q != e; ++q) {
        if (*q == '.') {
            after = 0;
            continue;
        }
        if (*q < '0' || *q > '9') break;   // an exponent
        m = m * 10 + std::uint64_t(*q - '0');
        if (m != 0) ++digits;
        if (after >= 0) ++after;
    }
    if (q == e && digits <= 15 && after <= 22) {
        const double v = double(m) / kTen[after < 0 ? 0 : after];
        out = negative ? -v : v;
        return true;
    }
    auto [end, ec] = std::from_chars(p, e, out);
    return ec == std::errc() && end == e;
}

// The sample texts are small flat objects; reading them without a document
// is several times faster. Only text that is plainly valid is read here:
// members whose values are numbers, texts without escapes, true, false or
// null, all ASCII. Anything else (nesting, escapes, other bytes, integers
// too long to be sure of, numbers a double cannot hold, many members,
// malformed text) goes to the full parser, so both give the same answer for
// every text.
class FlatObject {
public:
    // False: leave this text to the full parser.
    bool Parse(std::string_view json) {
        if (json.size() > 0xffff) return false;
        p_ = json.data();
        e_ = p_ + json.size();
        n_ = 0;
        Ws();
        if (p_ == e_ || *p_ != '{') return false;
        ++p_;
        Ws();
        if (p_ != e_ && *p_ == '}') {
            ++p_;
        } else {
            for (;;) {
                if (n_ == kMax || p_ == e_ || *p_ != '"') return false;
                Entry& entry = entries_[n_];
                if (!Text(entry.key, entry.keyLen)) return false;
                Ws();
                if (p_ == e_ || *p_ != ':') return false;
                ++p_;
                Ws();
                if (!Value(entry)) return false;
                ++n_;
                Ws();
                if (p_ == e_) return false;
                if (*p_ == ',') {
                    ++p_;
                    Ws();
                    continue;
                }
                if (*p_ != '}') return false;
                ++p_;
                break;
            }
        }
        Ws();
        return p_ == e_;
    }

    // The first member under `key`, as the full parser gives it.
    Member Find(std::string_view key) const {
        Member m;
        for (int k = 0; k < n_; ++k) {
            const Entry& entry = entries_[k];
            if (entry.keyLen != key.size() || std::memcmp(entry.key, key.data(), key.size()) != 0) continue;
            m.kind = entry.kind;
            const char* t = entry.text;
            const char* end = t + entry.textLen;
            switch (entry.kind) {
                case Member::Kind::String: m.s = std::string_view(t, entry.textLen); break;
                case Member::Kind::Int64: std::from_chars(t, end, m.i); break;   // checked while scanning
                case Member::Kind::Double: Decimal(t, end, m.d); break;
                default: break;
            }
            return m;
        }
        return m;
    }

private:
    static constexpr int kMax = 16;
    // Left uninitialised: filled as members are scanned.
    struct Entry {
        const char* key;
        const char* text;
        std::uint16_t keyLen;
        std::uint16_t textLen;
        Member::Kind kind;
    };

    void Ws() {
        while (p_ != e_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
    }
    static bool Digit(char c) { return c >= '0' && c <= '9'; }

    // At a quote: a text of printable ASCII without escapes.
    bool Text(const char*& out, std::uint16_t& len) {
        const char* start = ++p_;
        while (p_ != e_) {
            const unsigned char c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                out = start;
                len = static_cast<std::uint16_t>(p_ - start);
                ++p_;
                return true;
            }
            if (c == '\\' || c < 0x20 || c >= 0x80) return false;
            ++p_;
        }
        return false;
    }

    bool Literal(std::string_view word) {
        if (static_cast<std::size_t>(e_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0)
            return false;
        p_ += word.size();
        return true;
    }

    bool Value(Entry& entry) {
        if (p_ == e_) return false;
        const char c = *p_;
        entry.text = p_;
        entry.textLen = 0;
        if (c == '"') {
            entry.kind = Member::Kind::String;
            return Text(entry.text, entry.textLen);
        }
        if (c == 'n') {
            entry.kind = Member::Kind::Null;
            return Literal("null");
        }
        if (c == 't' || c == 'f') {
            entry.kind = Member::Kind::Other;
            return Literal(c == 't' ? "true" : "false");
        }
        if (c == '-' || Digit(c)) return Number(entry);
        return false;
    }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    bool Number(Entry& entry) {
        const char* start = p_;
        if (*p_ == '-') ++p_;
        if (p_ == e_ || !Digit(*p_)) return false;
        if (*p_ == '0') {
            ++p_;
        } else {
            while (p_ != e_ && Digit(*p_)) ++p_;
        }
        const std::size_t intDigits = static_cast<std::size_t>(p_ - start) - (*start == '-' ? 1 : 0);
        bool integer = true, exponent = false;
        if (p_ != e_ && *p_ == '.') {
            integer = false;
            ++p_;
            if (p_ == e_ || !Digit(*p_)) return false;
            while (p_ != e_ && Digit(*p_)) ++p_;
        }
        if (p_ != e_ && (*p_ == 'e' || *p_ == 'E')) {
            integer = false;
            exponent = true;
            ++p_;
            if (p_ != e_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == e_ || !Digit(*p_)) return false;
            while (p_ != e_ && Digit(*p_)) ++p_;
        }
        entry.textLen = static_cast<std::uint16_t>(p_ - start);
        if (integer) {
            // Negative zero and integers near the 64-bit limits: the full parser decides.
            if (intDigits > 18 || (*start == '-' && start[1] == '0')) return false;
            entry.kind = Member::Kind::Int64;
            return true;
        }
        entry.kind = Member::Kind::Double;
        // Without an exponent a number this short is well inside a double's
        // range; with one it is converted now, so one out of range is left
        // to the full parser whether or not it is read.
        if (!exponent) return entry.textLen < 300;
        double d = 0;
        return Decimal(start, p_, d) && std::isfinite(d) && (d != 0 || Zero(start, p_));
    }

    // A number text whose digits are all zero.
    static bool Zero(const char* p, const char* e) {
        for (; p != e && *p != 'e' && *p != 'E'; ++p)
            if (*p >= '1' && *p <= '9') return false;
        return true;
    }

    const char* p_ = nullptr;
    const char* e_ = nullptr;
    int n_ = 0;
    Entry entries_[kMax];
};

// Runs `read` on the object in `json` (false when it is not one).
template <class Read>
bool WithObject(std::string_view json, Read&& read) {
    FlatObject flat;
    if (flat.Parse(json)) return read([&flat](std::string_view key) { return flat.Find(key); });
    simdjson::dom::element root;
    simdjson::dom::object obj;
    if (Parser().parse(json.data(), json.size(), true).get(root) != simdjson::SUCCESS ||
        root.get_object().get(obj) != simdjson::SUCCESS)
        return false;
    return read([&obj](std::string_view key) { return FromDom(obj, key); });
}

// A member as a double: a JSON number or a decimal text. Missing reads as 0.
bool Number(const Member& m, double& out, bool required = false) {
    switch (m.kind) {
        case Member::Kind::Missing:
        case Member::Kind::Null: out = 0; return !required;
        case Member::Kind::Double: out = m.d; return true;
        case Member::Kind::Int64: out = double(m.i); return true;
        case Member::Kind::Uint64: out = double(m.u); return true;
        case Member::Kind::String: {
            std::string_view t = m.s;
            while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
            while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
            if (!t.empty() && t.front() == '+') t.remove_prefix(1);
            auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
            return ec == std::errc() && end == t.data() + t.size() && !t.empty();
        }
        default: return false;
    }
}

bool Float(const Member& m, float& out) {
    double d = 0;
    if (!Number(m, d)) return false;
    out = static_cast<float>(d);
    return std::isfinite(out);
}

// Sine and cosine of half an angle given in degrees.
struct HalfAngle {
    double s, c;
};
HalfAngle Half(float degrees) {
    const double h = degrees * (3.14159265358979323846 / 360.0);
    return {std::sin(h), std::cos(h)};
}
// Quaternion::Euler from half angles already taken: the four wheels share
// two angles, and the sines are most of a sample's wheel work. The same sums
// as Quaternion::Euler (y, then x, then z), so the same result.
Quaternion EulerOf(HalfAngle x, HalfAngle y, HalfAngle z) {
    const double qx = y.c * x.s * z.c + y.s * x.c * z.s;
    const double qy = y.s * x.c * z.c - y.c * x.s * z.s;
    const double qz = y.c * x.c * z.s - y.s * x.s * z.c;
    const double qw = y.c * x.c * z.c + y.s * x.s * z.s;
    return Quaternion(static_cast<float>(qx), static_cast<float>(qy), static_cast<float>(qz), static_cast<float>(qw));
}

float NormDegrees(float d) {
    d = std::fmod(d, 360.0f);
    if (d < 0) d += 360.0f;
    return d;
}

int RandomX() {
    static std::minstd_rand rng{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, 49)(rng);
}

void SetText(engine::Transform* root, std::string_view path, const std::string& value) {
    if (!root) return;
    if (engine::Transform* t = root->Find(path))
        if (auto* text = t->Owner()->GetComponent<engine::Text>()) text->text = value;
}

}  // namespace

bool CarController::ReadPos(std::string_view json, Vector3& out) {
    return WithObject(json, [&out](auto&& at) {
        Vector3 v;
        if (!Float(at("x"), v.x) || !Float(at("y"), v.y) || !Float(at("z"), v.z)) return false;
        out = v;
        return true;
    });
}

bool CarController::ReadRot(std::string_view json, Quaternion& out) {
    return WithObject(json, [&out](auto&& at) {
        Quaternion q(0, 0, 0, 0);
        if (!Float(at("x"), q.x) || !Float(at("y"), q.y) || !Float(at("z"), q.z) || !Float(at("w"), q.w))
            return false;
        const double n =
            std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
        if (!(n >= 1e-6)) return false;
        out = Quaternion(float(q.x / n), float(q.y / n), float(q.z / n), float(q.w / n));
        return true;
    });
}

bool CarController::ReadInfo(std::string_view json, RobotCarStateModel& out) {
    return WithObject(json, [&out](auto&& at) {
        RobotCarStateModel m;
        if (!Float(at("CurEngineRpmSpeed"), m.CurEngineRpmSpeed) || !Float(at("CurCarSpeed"), m.CurCarSpeed) ||
            !Float(at("SteeringAngle"), m.SteeringAngle))
            return false;
        const Member g = at("GearsType");
        if (g.kind == Member::Kind::String) {
            auto parsed = refl::EnumParse<GearsType>(g.s);
            if (!parsed) return false;
            m.gearsType = *parsed;
        } else if (g.kind != Member::Kind::Missing && g.kind != Member::Kind::Null) {
            if (g.kind != Member::Kind::Int64 || g.i < INT32_MIN || g.i > INT32_MAX) return false;
            m.gearsType = static_cast<GearsType>(g.i);
        }
        out = m;
        return true;
    });
}

bool CarController::ReadLatLon(std::string_view signal, double& lat, double& lon) {
    return WithObject(signal, [&lat, &lon](auto&& at) {
        return Number(at("s23"), lat, true) && Number(at("s22"), lon, true);
    });
}

namespace {

// The digits of a whole number held in a double, whatever its size: a
// device may send values no integer type holds.
std::string WholeDigits(double whole) {
    if (whole == 0) return "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", whole);
    return buf;
}

}  // namespace

std::string CarController::SpeedText(float speed) {
    if (!std::isfinite(speed)) return "0";
    return WholeDigits(std::round(double(speed)));   // halves away from zero
}

std::string CarController::WholeText(float value) {
    if (!std::isfinite(value)) return "0";
    return WholeDigits(std::trunc(double(value)));
}

void CarController::Fields(engine::FieldIo& io) {
    io("isPos", isPos);
    io("UseCarCache", UseCarCache);
    io("_WheelDefRoSpeed", _WheelDefRoSpeed);
}

void CarController::Awake() {
    queueMax_ = static_cast<std::size_t>(
        std::max(1, engine::Settings::Main().GetInt(kQueueMaxKey, kDefaultQueueMax)));
    // A loop hook rather than Update: the area pick hides the car's root, and
    // a hidden car must still drain its queue. The hook holds a bare pointer:
    // OnDestroy (which runs for every awoken component) removes it, and the
    // loop copies each hook every frame, which a handle would make allocate.
    loop_ = &engine::Loop::Current();
    frameHook_ = loop_->BeginFrame().Add([this] {
        if (Enabled()) FrameStep();
    });
}

void CarController::OnDestroy() {
    DestroyObj();
    if (loop_ && frameHook_) loop_->BeginFrame().Remove(frameHook_);
    frameHook_ = 0;
}

const std::string& CarController::DeviceId() const {
    static const std::string none;
    return mStudentPageInfo ? mStudentPageInfo->Deviceid : none;
}

EventManager::OnEvent CarController::Handler() { return qorvi::MakeDelegate(this, &CarController::SetPoint); }

void CarController::SetCard(const std::string& card, const std::string& name) {
    engine::Transform* found = GetTransform()->FindDeep("Canvas");
    if (!found) {
        engine::Log::Error("没有找到Canvas");
        return;
    }
    canvas = found;
    found->Owner()->SetActive(true);
    SetText(found, "ImageMoby/Text", card);
    SetText(found, "ImageMoby/TextName", name);
    SetText(GetTransform(), "CarOffset/sdn_chepai/CanvasChePai/Forward", card);
    SetText(GetTransform(), "CarOffset/sdn_chepai/CanvasChePai/Back", card);
}

void CarController::Init(const std::string& /*carID*/, const StudentPageInfo& s) {
    mStudentPageInfo = s;
    GetTransform()->SetPosition(Vector3(float(RandomX()), -5, 0));

    engine::Transform* root = GetTransform();
    _WheelLeft1 = root->Find("CarOffset/car1/wheels/WheelLeft1");
    _WheelLeft2 = root->Find("CarOffset/car1/wheels/WheelLeft2");
    _WheelRight1 = root->Find("CarOffset/car1/wheels/WheelRight1");
    _WheelRight2 = root->Find("CarOffset/car1/wheels/WheelRight2");
    if (!_WheelLeft1 || !_WheelRight1) engine::Log::Error("车轮wei找到");

    if (engine::Transform* c = canvas.Get()) {
        if (engine::Transform* image = c->Find("Image")) image->Owner()->SetActive(false);
        engine::Transform* card = c->Find("ImageMoby");
        if (card) {
            card->Owner()->SetActive(true);
            engine::SceneObject* cardObj = card->Owner();
            if (auto* button = cardObj->GetComponent<engine::Button>())
                button->onClick.AddListener([self = engine::Weak(this), cardObj] {
                    if (CarController* car = self.Get()) car->OnCardClick(cardObj);
                });
        }
        if (engine::Transform* other = c->Find("Button")) {
            engine::SceneObject* otherObj = other->Owner();
            if (auto* button = otherObj->GetComponent<engine::Button>())
                button->onClick.AddListener([self = engine::Weak(this), otherObj] {
                    if (CarController* car = self.Get()) car->OnCardClick(otherObj);
                });
        }
        EventManager::Instance().Register(DeviceId(), Handler());
        if (card) {
            if (engine::Transform* oil = card->Find("oilWaring")) {
                objOil = oil->Owner();
                oil->Owner()->SetActive(false);
                if (auto* button = oil->Owner()->GetComponent<engine::Button>())
                    button->onClick.AddListener([self = engine::Weak(this)] {
                        if (CarController* car = self.Get()) car->ShowOilUI();
                    });
                if (engine::Transform* ui = oil->Find("oilWaringUI")) {
                    objOilUi = ui->Owner();
                    ui->Owner()->SetActive(false);
                }
            }
        }
        carHead = c->Find("Forward");
        carBack = c->Find("Back");
        if (carHead) carHead->Owner()->SetActive(false);
        if (carBack) carBack->Owner()->SetActive(false);
    } else {
        EventManager::Instance().Register(DeviceId(), Handler());
    }
    carbody = root->Find("CarOffset/car1");

    if (!root->Find("carname")) {
        if (StudentPageInfo* record = AllState::StudentPage.Find(Owner()->Name()))
            engine::SceneObject::Create(record->StuName, root);
    }
    if (engine::Transform* c = canvas.Get(); c && carbody) c->SetParent(carbody.Get());
    CarTrailList.clear();
}

void CarController::SetCanvasState(bool state) {
    if (engine::Transform* c = canvas.Get())
        if (engine::Transform* card = c->Find("ImageMoby")) card->Owner()->SetActive(state);
}

void CarController::SetImage(std::shared_ptr<engine::Sprite> sprite) {
    if (engine::Transform* c = canvas.Get())
        if (engine::Transform* card = c->Find("ImageMoby"))
            if (auto* image = card->Owner()->GetComponent<engine::Image>()) image->SetSprite(std::move(sprite));
}

void CarController::SetPoint(const EventManager::Param& param) {
    if (!isPos || param.empty() || !mStudentPageInfo) return;
    const MotionSample* held = std::any_cast<MotionSample>(&param[0]);
    if (!held || !*held) return;
    const MotionSample& sample = *held;
    if (sample->pos() == kOriginPos) return;

    WebGlMger* manager = WebGlMger::Instance.Get();
    if (manager && manager->isMuchScene()) {
        if (++currNumber > executeNumber) {
            currNumber = 0;
            if (!ChangStateArea(sample->signal())) return;
        }
        const std::string current = manager->currentArea ? manager->currentArea->areaID : std::string();
        if (arId != current) {
            arId = current;
            if (!ChangStateArea(sample->signal())) return;
        }
    }

    if (AllState::_currentMap == ESenceInfo::smallMap && AllState::_currentStudentDeviceID == DeviceId()) {
        RobotCarStateModel state;
        if (ReadInfo(sample->info(), state)) {
            if (UpdateInfomation* panel = UpdateInfomation::Instance.Get())
                panel->SetCarData(sample->signal(), DeviceId(), static_cast<int>(state.gearsType));
        }
    }

    if (UseCarCache) {
        CarTrailList.push_back(sample);
        // A car that cannot keep up (or was hidden for long) skips to recent poses.
        while (CarTrailList.size() > queueMax_) CarTrailList.pop_front();
    } else if (sample->deviceid() == DeviceId()) {
        ApplySample(*sample, false);
    }
}

bool CarController::ChangStateArea(std::string_view signal) {
    double lat = 0, lon = 0;
    if (!ReadLatLon(signal, lat, lon)) {
        areaWarnings_.Write(engine::LogLevel::Error,
                            "区域判断失败 deviceId=" + DeviceId() + ",signal=" + std::string(signal.substr(0, 200)),
                            engine::Time::RealtimeSinceStartup());
        return false;
    }
    WebGlMger* manager = WebGlMger::Instance.Get();
    if (!manager || manager->areaData.empty()) return true;
    std::shared_ptr<AreaData> nearest;
    double best = 0;
    for (const std::shared_ptr<AreaData>& area : manager->areaData) {
        if (!area) continue;
        const double d = CalculateDistance(lat, lon, area->gpsPos.x, area->gpsPos.y);
        if (!nearest || d < best) {
            nearest = area;
            best = d;
        }
    }
    if (!nearest) return true;
    const bool onShown = manager->currentArea && nearest->areaID == manager->currentArea->areaID;
    Owner()->SetActive(onShown);
    if (StudentPageInfo* record = AllState::StudentPage.Find(DeviceId())) record->areaId = nearest->areaID;
    if (!manager->singleDeviceID.empty() && !onShown) {
        manager->currentArea = nearest;
        manager->SceneChang(nearest);
    }
    return true;
}

double CarController::CalculateDistance(double lat1, double lon1, double lat2, double lon2) {
    const double d2r = M_PI / 180.0;
    const double phi1 = lat1 * d2r;
    const double lambda1 = lon1 * d2r;
    const double dPhi = (lat2 - lat1) * d2r;
    const double dLambda = (lon2 - lon1) * d2r;
    const double sp = std::sin(dPhi / 2), sl = std::sin(dLambda / 2);
    const double cp = std::cos(phi1), cl = std::cos(lambda1);
    const double y = std::sqrt((a * a - b * b) * sp * sp + b * b * sl * sl);
    const double x = std::sqrt((a * a - b * b) * cp * cp + b * b * cl * cl);
    return 2 * a * std::atan2(y, x);
}

void CarController::SetWheel(float speed, const Vector3& pos, float steering) {
    if (speed > 0 || Vector3::Distance(pos, carLastPos) > 0.03f) {
        const Vector3 dir = pos - GetTransform()->Position();
        moveStatus = Vector3::Dot(dir, GetTransform()->Forward()) > 0 ? CarMoveStatusEnum::Forward
                                                                      : CarMoveStatusEnum::Back;
    }
    if (speed > 0) {
        const float sign = moveStatus == CarMoveStatusEnum::Back ? -1.0f : 1.0f;
        wRSpeed += engine::Time::DeltaTime() * speed * _WheelDefRoSpeed * sign;
        if (!_WheelLeft1 || !_WheelLeft2 || !_WheelRight1 || !_WheelRight2) return;
        float s = steering / 15;
        if (s > 50) s = 0;
        // Euler (spin, s, 180), (spin, 0, 180), (spin, s, 0), (spin, 0, 0).
        const HalfAngle spin = Half(wRSpeed), steer = Half(s), zero{0, 1};
        static const HalfAngle turned = Half(180);
        _WheelLeft1->SetLocalRotation(EulerOf(spin, steer, turned));
        _WheelLeft2->SetLocalRotation(EulerOf(spin, zero, turned));
        _WheelRight1->SetLocalRotation(EulerOf(spin, steer, zero));
        _WheelRight2->SetLocalRotation(EulerOf(spin, zero, zero));
    } else {
        wRSpeed = 0;
    }
    carLastPos = pos;
}

void CarController::ApplySample(const RobotMotionTrailResult& sample, bool tween) {
    Vector3 target;
    Quaternion rotation;
    if (!ReadPos(sample.pos(), target) || !ReadRot(sample.rot(), rotation)) {
        poseWarnings_.Write(engine::LogLevel::Warning, "车辆位姿解析失败 deviceId=" + DeviceId(),
                            engine::Time::RealtimeSinceStartup());
        return;
    }
    RobotCarStateModel state;
    const bool stateOk = ReadInfo(sample.info(), state);
    engine::Transform* t = GetTransform();
    // The wheels turn whether the pose is tweened or set at once.
    if (stateOk) SetWheel(state.CurCarSpeed, target, state.SteeringAngle);
    if (poqistate != 0) target.y = t->Position().y;
    if (tween) {
        // Each start kills the running play without completing it.
        engine::Tweens::Move(t, target, 0.35f, moveTween_).SetEase(engine::Ease::Linear);
        const Vector3 e = rotation.EulerAngles();
        engine::Tweens::Rotate(t, Vector3(NormDegrees(e.x), NormDegrees(e.y), NormDegrees(e.z)), 0.35f,
                               engine::RotateMode::Fast, rotateTween_)
            .SetEase(engine::Ease::Linear);
    } else {
        t->SetPosition(target);
        if (poqistate == 0) t->SetRotation(rotation);
    }
    if (stateOk && DeviceId() == AllState::_currentStudentDeviceID) {
        if (UpdateInfomation* panel = UpdateInfomation::Instance.Get())
            panel->UpdateStudentData(std::to_string(sample.timestamp()), SpeedText(state.CurCarSpeed),
                                     std::to_string(static_cast<int>(state.gearsType)),
                                     WholeText(state.CurEngineRpmSpeed), WholeText(state.SteeringAngle));
    }
}

void CarController::DoUpdateCar() {
    if (CarTrailList.empty()) return;
    MotionSample sample = std::move(CarTrailList.front());
    CarTrailList.pop_front();
    if (sample && sample->deviceid() == DeviceId()) ApplySample(*sample, true);
}

void CarController::FrameStep() {
    if (!mStudentPageInfo) {
        isPoqiCar = false;
        engine::Log::Error("mStudentPageInfo = null");
        return;
    }
    if (SetMessageToText* panel = SetMessageToText::_instance.Get()) {
        if (panel->mapState == 1)
            ShowCar(true);
        else if (panel->mapState == 2)
            ShowCar(IsInView(GetTransform()->Position()));
    }
    if (UseCarCache) DoUpdateCar();
}

void CarController::OnCardClick(engine::SceneObject* /*button*/) {
    UpdateInfomation* panel = UpdateInfomation::Instance.Get();
    if (panel && panel->ClickCarTime > 0) return;
    const std::string& id = DeviceId();
    if (AllState::_currentMap == ESenceInfo::smallMap) {
        StudentPageInfo* selected = AllState::StudentPage.Find(AllState::_currentStudentDeviceID);
        if (id == AllState::_currentStudentDeviceID || !selected) return;
        engine::Log::Info("点了别的车 id=" + id + ",当前calstate=" + refl::EnumToString(selected->callState));
        const NewECallState s = selected->callState;
        if (s == NewECallState::call || s == NewECallState::AlreadyAnswer || s == NewECallState::Answer) {
            engine::Log::Info("通话中或接听中，不能切换车辆");
            return;
        }
    }
    WebGlMger* manager = WebGlMger::Instance.Get();
    if (!manager || !manager->SetFirst(Owner()->Name())) return;
    engine::Log::Info("点击了车辆id=" + id);
    if (panel) panel->ClickCarTime = 1;
    if (CameraControl* camera = manager->control.Get())
        if (camera->ActionState == CameraMoveState::CameraMoveState_ToSmall) camera->targetObject = GetTransform();
    manager->SetCarState(id);
}

void CarController::ShowCar(bool show) {
    engine::Transform* t = GetTransform();
    for (int i = 0; i < t->ChildCount(); ++i) t->GetChild(i)->Owner()->SetActive(show);
}

bool CarController::IsInView(const Vector3& worldPos) const {
    engine::Camera* camera = engine::Camera::main();
    if (!camera) return false;
    engine::Transform* ct = camera->GetTransform();
    const Vector3 dir = (worldPos - ct->Position()).Normalized();
    if (!(Vector3::Dot(dir, ct->Forward()) > 0)) return false;
    const Vector3 v = camera->WorldToViewportPoint(worldPos);
    return v.x >= 0 && v.x <= 1 && v.y >= 0 && v.y <= 1;
}

void CarController::ShowOil(bool show, float /*oilNum*/) {
    if (engine::SceneObject* o = objOil.Get()) o->SetActive(show);
}

void CarController::ShowOilUI() {
    engine::SceneObject* ui = objOilUi.Get();
    if (!ui) return;
    ui->SetActive(true);
    Invoke([h = objOilUi] {
        if (engine::SceneObject* o = h.Get()) o->SetActive(false);
    }, 3.0f, "ShowOilUI");
}

void CarController::DestroyObj() {
    if (Owner()) EventManager::Instance().UnRegister(Owner()->Name(), Handler());
}

void CarController::CheckIsPoQiCar() {
    StudentPageInfo* record = mStudentPageInfo ? AllState::StudentPage.Find(DeviceId()) : nullptr;
    const StudentPageInfo* r = record ? record : (mStudentPageInfo ? &*mStudentPageInfo : nullptr);
    if (r && (r->UserId.empty() || r->StuName.empty())) {
        if (!isPoqiCar) poqistate = 0;
        isPoqiCar = true;
    } else {
        isPoqiCar = false;
    }
}

void CarController::UpdatePoQi() {
    engine::Transform* head = carHead.Get();
    if (!head) return;
    const int poqiLayer = engine::LayerMask::NameToLayer("PoQi");
    engine::RaycastHit frontHit;
    const bool front = engine::Physics::Raycast(head->Position(), Vector3::Down(), frontHit);
    if (front) {
        const bool onRamp = frontHit.collider && frontHit.collider->Owner()->Layer() == poqiLayer;
        if (poqistate == 2 && !onRamp) {
            engine::Log::Info("坡起3");
            poqistate = 3;
        } else if (poqistate == 0 && onRamp) {
            engine::Log::Info("坡起1");
            poqistate = 1;
        }
    }
    if (poqistate == 0) return;
    engine::Transform* back = carBack.Get();
    engine::RaycastHit backHit;
    const bool rear = back && engine::Physics::Raycast(back->Position(), Vector3::Down(), backHit, 10.0f);
    if (rear) {
        const bool onRamp = backHit.collider && backHit.collider->Owner()->Layer() == poqiLayer;
        if (poqistate == 3 && !onRamp) {
            engine::Log::Info("坡起结束");
            poqistate = 0;
            isPoqiCar = false;
            if (engine::Transform* body = carbody.Get()) {
                Vector3 p = body->LocalPosition();
                p.y = 0;
                body->SetLocalPosition(p);
            }
            return;
        }
        if (poqistate == 1 && onRamp) {
            engine::Log::Info("坡起2");
            poqistate = 2;
        }
    }
    if (poqistate != 0 && front && rear && back) {
        if (engine::Transform* body = carbody.Get()) {
            const Vector3 h = head->Position(), bk = back->Position();
            const Vector3 fwd = Vector3(h.x - bk.x, (frontHit.point.y + 0.5f) - (backHit.point.y + 0.5f), h.z - bk.z)
                                    .Normalized();
            body->SetForward(fwd);
            Vector3 p = body->Position();
            p.y = (frontHit.point.y + backHit.point.y) / 2;
            body->SetPosition(p);
        }
    }
}
