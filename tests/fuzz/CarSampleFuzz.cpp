// The car's sample-text readers against the general JSON reader: whatever a
// reader takes, nlohmann takes too, with the same values; and neither crashes.
#include <charconv>
#include <cmath>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "livemap/MotionSampleText.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

// A member as the readers define it: missing or null 0, a number, or a
// decimal text; nothing else.
std::optional<double> Member(const nlohmann::json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return 0.0;
    if (it->is_number()) return it->get<double>();
    if (!it->is_string()) return std::nullopt;
    std::string_view t = it->get_ref<const std::string&>();
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    double d = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return d;
}

// The object, when nlohmann reads one without repeated member names (the
// readers take the first of a repeated name, nlohmann the last).
std::optional<nlohmann::json> Reference(std::string_view text) {
    int keys = 0;
    auto count = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        if (event == nlohmann::json::parse_event_t::key && depth == 1) ++keys;
        return true;
    };
    nlohmann::json j = nlohmann::json::parse(text, count, false);
    if (j.is_discarded() || !j.is_object() || static_cast<int>(j.size()) != keys) return std::nullopt;
    return j;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::Text(data, size);
    engine::Vector3 pos;
    const bool posOk = MotionSampleText::ReadPos(text, pos);
    engine::Quaternion rot;
    (void)MotionSampleText::ReadRot(text, rot);
    RobotCarStateModel state;
    (void)MotionSampleText::ReadInfo(text, state);
    double lat = 0, lon = 0;
    (void)MotionSampleText::ReadLatLon(text, lat, lon);

    if (!posOk) return 0;
    FUZZ_CHECK(std::isfinite(pos.x) && std::isfinite(pos.y) && std::isfinite(pos.z), text);
    auto j = Reference(text);
    if (!j) {
        // Only a repeated name may split the two readers.
        auto any = nlohmann::json::parse(text, nullptr, false);
        FUZZ_CHECK(!any.is_discarded() && any.is_object(), text);
        return 0;
    }
    auto x = Member(*j, "x"), y = Member(*j, "y"), z = Member(*j, "z");
    FUZZ_CHECK(x && y && z, text);
    FUZZ_CHECK(static_cast<float>(*x) == pos.x && static_cast<float>(*y) == pos.y && static_cast<float>(*z) == pos.z,
               text);
    return 0;
}
