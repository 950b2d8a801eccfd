// The car-state strip fed by the selected car's samples, the live data for
// the host, and the five course evaluations.
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/core/JsonDepth.h"
#include "panels/PanelChildLookup.h"
#include "engine/app/Log.h"
#include "foundation/PlatformUtil.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "foundation/JsonHelper.h"
#include "livemap/AllSprite.h"
#include "livemap/NativeBridgeHelper.h"
#include "livemap/WebGlMger.h"
#include "net/AllState.h"
#include "panels/CourseKeys.h"
#include "panels/UpdateInfomation.h"
#include "panels/UpdateInfomationText.h"

using engine::Log;
using nlohmann::json;
using namespace updateinfomation_text;

namespace {

// Does nothing when the handle has no live object, so callers may write a label without checking
// that the template has it.
void SetText(const engine::Handle<engine::Text>& handle, const std::string& value) {
    if (engine::Text* t = handle.Get()) t->text = value;
}

void Show(const engine::Handle<engine::SceneObject>& handle, bool on) {
    if (engine::SceneObject* o = handle.Get()) o->SetActive(on);
}

using panels::ObjectAt;
auto TextAt(engine::SceneObject* root, const std::string& path) { return panels::ComponentAt<engine::Text>(root, path); }
auto ImageAt(engine::SceneObject* root, const std::string& path) { return panels::ComponentAt<engine::Image>(root, path); }

// The packaged face list of the evaluation legend, in legend order.
constexpr const char* kLegendFaces = "pingjia";

bool LiveBroadcast() {
    WebGlMger* map = WebGlMger::Instance.Get();
    return map && map->isLiveBroadcast;
}

}  // namespace

// Binds the handles that the other methods here write through: the readings under _showMessage,
// the evaluations and training data under _details. Calling it again rebuilds impingjia and
// _unSign, so nothing from an earlier template stays in them.
void UpdateInfomation::FindCarDataFields() {
    engine::SceneObject* strip = _showMessage.Get();
    chesu = TextAt(strip, "sudu/Text");
    dangwei = TextAt(strip, "dangwei/Text");
    zhuansu = TextAt(strip, "zhuansu/Text");
    fxp = TextAt(strip, "fxp/Text");
    shousha = TextAt(strip, "shousha/Text");
    jiaosha = TextAt(strip, "jiaosha/Text");
    shache = TextAt(strip, "shache/Text");
    zuodeng = ObjectAt(strip, "deng/zuo");
    youdeng = ObjectAt(strip, "deng/you");
    rainyDayText = TextAt(strip, "rainyDay/Text");

    engine::SceneObject* details = _details.Get();
    _KaoShiRiQi = TextAt(details, "Back/kaoshiriqi");
    _LeiJiXunLian = TextAt(details, "Back/leijixunlian");
    _XunLianLeiXing = TextAt(details, "Back/moshi");
    _cheXing = TextAt(details, "Back/chexingText");
    // GetPingjiaSprite indexes this list by position, so the order of the paths is fixed: slots 0
    // to 3 serve the statuses "1" to "4" and slot 4 is the not-started mark. The push is
    // unconditional, which keeps later slots in place when a path yields no image.
    impingjia.clear();
    for (const char* path :
         {"Back/pingjia/cha", "Back/pingjia/hege", "Back/pingjia/lianghao", "Back/pingjia/youxiu", "Back/pingjia/weikaishi"})
        impingjia.push_back(ImageAt(details, path));
    // The legend's marks are packaged artwork: a legend image the template
    // left without one gets the packaged mark of its place.
    AllSprite::Sprites marks = AllSprite::LoadFaces(kLegendFaces);
    for (std::size_t i = 0; i < impingjia.size() && i < marks.size(); ++i)
        if (engine::Image* legend = impingjia[i].Get(); legend && !legend->sprite()) legend->SetSprite(marks[i]);
    imzhijiao = ImageAt(details, "Back/imzhiJiao");
    zhijiao = TextAt(details, "Back/imzhiJiao/zhiJiao");
    imquxian = ImageAt(details, "Back/imquXian");
    quxian = TextAt(details, "Back/imquXian/quXian");
    imcefang = ImageAt(details, "Back/imceFang");
    cefang = TextAt(details, "Back/imceFang/ceFang");
    impoqi = ImageAt(details, "Back/impoQi");
    poqi = TextAt(details, "Back/impoQi/poQi");
    imdaoche = ImageAt(details, "Back/imdaoChe");
    daoche = TextAt(details, "Back/imdaoChe/daoChe");
    // Cleared first, so a details view without "UnSign" leaves an empty handle and not the
    // previous object.
    _unSign = {};
    if (details)
        if (engine::SceneObject* unsign = details->FindDescendant("UnSign")) _unSign = unsign;
}

// Works through the sample in a fixed order and returns at the first signal that is missing.
// Labels handled before that point keep their new values, later ones keep what they showed. A
// sample without s9, for example, updates speed, gear and zhuansu but leaves steering, brakes,
// lamps and mode untouched. An empty string is the reset that InitCarData uses.
void UpdateInfomation::SetCarData(const std::string& single, const std::string& /*deviceid*/, int d) {
    if (single.empty()) {
        SetText(chesu, "0km/h");
        SetText(dangwei, "-");
        SetText(zhuansu, "0转");
        SetText(fxp, "0°");
        SetText(shousha, "放下");
        SetText(jiaosha, "松开");
        SetText(shache, "关");
        Show(zuodeng, false);
        Show(youdeng, false);
        // The label's parent is hidden, so the whole row goes and not just its value.
        if (engine::Text* t = rainyDayText.Get())
            if (engine::Transform* parent = t->GetTransform()->Parent()) parent->Owner()->SetActive(false);
        return;
    }
    json signal = engine::ParseBoundedJson(single);
    if (signal.is_discarded() || !signal.is_object()) {
        // A broken sample changes nothing; the next one tries again.
        Log::Error("车辆信号不是JSON，不更新");
        return;
    }

    // Speed.
    std::optional<std::string> s28 = SignalText(signal, "s28");
    if (!s28) return;
    float speed = ParseFloatOrZero(*s28);
    std::string number;
    // Slow movement keeps one decimal, where rounding would show 0.3 as 0: 0.5 gives "0.5" and
    // 0.97 gives "1.0". From 1.0 up, and at 0.1 or below, the other branch prints a whole number.
    if (speed > 0.1f && speed < 1.0f) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(speed));
        number = buf;
    } else {
        // Halves go to the even neighbour; printed as digits, since a device
        // may send a value no integer type holds.
        const double whole = std::nearbyint(static_cast<double>(speed));
        char buf[64];
        // In the default rounding mode 2.5 gives "2" and 3.5 gives "4". A small negative speed
        // such as -0.3 rounds to negative zero, which would print as "-0"; the comparison with 0
        // replaces it by plain zero.
        std::snprintf(buf, sizeof buf, "%.0f", whole == 0 ? 0.0 : whole);
        number = buf;
    }
    SetText(chesu, number + "km/h");
    if (LiveBroadcast()) SetText(liveSpeedText, number);

    // The gear comes from the caller's argument, not from the sample, yet a sample without s28
    // returns before this and leaves the old gear standing.
    SetText(dangwei, GearText(d));

    std::optional<std::string> s7 = SignalText(signal, "s7");
    if (!s7) return;
    SetText(zhuansu, *s7 + "转");

    std::optional<long long> s9 = SignalInt(signal, "s9");
    if (!s9) return;
    SetText(fxp, SteeringText(*s9));

    std::optional<long long> s5 = SignalInt(signal, "s5");
    if (!s5) return;
    // Any non-zero value counts as pulled up, and s4 below is read the same way; the lamps s13 and
    // s14 light on exactly 1.
    SetText(shousha, *s5 != 0 ? "拉起" : "放下");
    std::optional<long long> s4 = SignalInt(signal, "s4");
    if (!s4) return;
    SetText(jiaosha, *s4 != 0 ? "踩下" : "松开");

    std::optional<std::string> s31 = SignalText(signal, "s31");
    if (!s31) return;
    if (std::optional<std::string> brake = BrakeSystemText(*s31)) SetText(shache, *brake);

    std::optional<long long> s13 = SignalInt(signal, "s13");
    if (!s13) return;
    Show(zuodeng, *s13 == 1);
    std::optional<long long> s14 = SignalInt(signal, "s14");
    if (!s14) return;
    Show(youdeng, *s14 == 1);

    std::optional<std::string> mode = SignalText(signal, "mode");
    if (!mode) return;
    // An empty mode, or no mode table, skips the name lookup but still goes on to s57. A failed
    // lookup returns instead and leaves the rain row unchanged.
    if (!mode->empty() && AllState::robotModes) {
        // Set before the lookup, so even a mode without a known name stops Update from replacing
        // this label with the student's Phase.
        isTrajectoryMode = true;
        // With exceptions turned off, a broken table yields a discarded value, which the checks
        // below turn into a missing entry.
        json names = json::parse(*AllState::robotModes, nullptr, false);
        const json* entry = nullptr;
        if (!names.is_discarded() && names.is_object()) {
            auto result = names.find("result");
            if (result != names.end() && result->is_object()) {
                auto found = result->find(*mode);
                if (found != result->end() && found->is_object()) entry = &*found;
            }
        }
        if (!entry) {
            Log::Error("训练模式表里没有该模式 mode=" + *mode);
            return;
        }
        std::optional<std::string> name = SignalText(*entry, "phoneShowModeName");
        if (!name) {
            Log::Error("训练模式没有phoneShowModeName mode=" + *mode);
            return;
        }
        SetText(_XunLianLeiXing, *name);
    }

    std::optional<long long> s57 = SignalInt(signal, "s57");
    if (!s57) return;
    engine::Text* rainy = rainyDayText.Get();
    engine::Transform* item = rainy ? rainy->GetTransform()->Parent() : nullptr;
    engine::Text* brake = shache.Get();
    // Compares the text now shown in shache, not the s31 signal, so the brake step has to come
    // first. With s57 at 1 but another brake text on show, the row is hidden.
    if (*s57 == 1 && brake && brake->text == " 开") {
        if (item) item->Owner()->SetActive(true);
        rainy->text = "开";
    } else if (item) {
        item->Owner()->SetActive(false);
    }
}

// Sends the host a reading for the selected car, provided its roster record has a StartTime;
// otherwise the call has no effect. Gear codes "6" to "11" become letters, and other text, such as
// "3", is passed on unchanged.
void UpdateInfomation::UpdateStudentData(const std::string& /*userTime*/, const std::string& speed,
                                         const std::string& gearNum, const std::string& CurEngineRpmSpeed,
                                         const std::string& steeringAngle) {
    const std::string& device = AllState::_currentStudentDeviceID;
    if (device.empty()) return;
    StudentPageInfo* record = AllState::StudentPage.Find(device);
    if (!record || record->StartTime.empty()) return;
    std::string gear = gearNum;
    if (gearNum == "6" || gearNum == "8")
        gear = "R";
    else if (gearNum == "7")
        gear = "P";
    else if (gearNum == "9")
        gear = "N";
    else if (gearNum == "10")
        gear = "D";
    else if (gearNum == "11")
        gear = "S";
    robotCar.CurEngineRpmSpeed = CurEngineRpmSpeed;
    robotCar.CurCarSpeed = speed;
    robotCar.SteeringAngle = steeringAngle;
    robotCar.GearsType = gear;
    NativeBridgeHelper::OnRealTimeVehicleInfo(JsonHelper::ToJsonStr(robotCar));
}

// Turns an evaluation status into the mark its legend image holds: "3" picks slot 2. Anything
// other than "1" to "4", the empty string included, picks slot 4, not started. Gives null while
// FindCarDataFields has not filled the list.
std::shared_ptr<engine::Sprite> UpdateInfomation::GetPingjiaSprite(const std::string& p) {
    std::size_t index = 4;
    if (p == "1")
        index = 0;
    else if (p == "2")
        index = 1;
    else if (p == "3")
        index = 2;
    else if (p == "4")
        index = 3;
    if (index >= impingjia.size()) return nullptr;
    engine::Image* image = impingjia[index].Get();
    return image ? image->sprite() : nullptr;
}

// A false result also means that the roster has a record for the id, which SetForecastPass relies
// on when it looks the record up again.
bool UpdateInfomation::IsNoLogin(const std::string& deviceID) {
    if (deviceID.empty()) {
        Log::Info("学员设备id =null");
        return true;
    }
    StudentPageInfo* record = AllState::StudentPage.Find(deviceID);
    if (!record) {
        Log::Info("学员列表没有该ID deviceID=" + deviceID);
        return true;
    }
    if (record->UserId.empty() || record->StuName.empty()) {
        Log::Info("学员未登录 UserId=" + record->UserId + ",StuName=" + record->StuName);
        return true;
    }
    return false;
}

void UpdateInfomation::InitCarData() {
    SetText(_KaoShiRiQi, "-");
    SetText(_LeiJiXunLian, "-");
    SetText(_XunLianLeiXing, "-");
    SetCarData("", "", 0);
    SetPingJia(std::nullopt);
}

// Puts the five courses back to not started before looking at the reply, so each early return
// below leaves that state and not the previous student's evaluations.
void UpdateInfomation::SetPingJia(const std::optional<std::string>& pingjia) {
    struct Course {
        engine::Handle<engine::Image>* image;
        engine::Handle<engine::Text>* text;
    };
    // Same order as the course keys.
    const Course courses[] = {{&imzhijiao, &zhijiao}, {&imquxian, &quxian}, {&imcefang, &cefang},
                              {&impoqi, &poqi}, {&imdaoche, &daoche}};
    std::shared_ptr<engine::Sprite> notStarted = GetPingjiaSprite("");
    for (const Course& c : courses) {
        if (engine::Image* image = c.image->Get()) image->SetSprite(notStarted);
        SetText(*c.text, "未开始");
    }
    // No value means a plain reset. It ends before the login check, so InitCarData does not bring
    // up the _unSign notice.
    if (!pingjia) return;
    if (IsNoLogin(AllState::_currentStudentDeviceID)) {
        Show(_unSign, true);
        NativeBridgeHelper::OnGetStartTime("-1");
        return;
    }
    json reply = engine::ParseBoundedJson(*pingjia);
    if (reply.is_discarded() || !reply.is_object()) {
        Log::Error("评价信息不是JSON，不显示");
        return;
    }
    std::optional<std::string> code = SignalText(reply, "code");
    if (!code || *code != "0") return;
    auto result = reply.find("result");
    if (result == reply.end() || !result->is_array()) {
        Log::Error("评价信息没有result，不显示");
        return;
    }
    struct Entry {
        std::size_t course;
        std::string evaluate;
        std::string status;
    };
    // Entries are collected first and shown once the whole array has passed: if the third of five
    // lacks evaluateStatus, none of the five is shown.
    std::vector<Entry> entries;
    for (const json& element : *result) {
        std::optional<std::string> key = element.is_object() ? SignalText(element, "courseKey") : std::nullopt;
        std::optional<std::string> evaluate = element.is_object() ? SignalText(element, "evaluate") : std::nullopt;
        std::optional<std::string> status = element.is_object() ? SignalText(element, "evaluateStatus") : std::nullopt;
        if (!key || !evaluate || !status) {
            Log::Error("评价信息缺少字段，不显示");
            return;
        }
        // An unknown course key is dropped without failing the reply. If a course comes twice, the
        // later element wins.
        if (std::optional<std::size_t> course = CourseKeys::IndexOf(*key)) entries.push_back({*course, *evaluate, *status});
    }
    for (const Entry& e : entries) {
        SetText(*courses[e.course].text, e.evaluate);
        if (engine::Image* image = courses[e.course].image->Get()) image->SetSprite(GetPingjiaSprite(e.status));
    }
}

