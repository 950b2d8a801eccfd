/*
 * Fills five fixed strip items from one JSON reply. SetPingJia binds the parts first, since it can
 * run before Awake, then adapts the layout to the car type held by UpdateInfomation, and only then
 * parses the reply. Each element is matched to an item by its course key, and GetPingjiaSprite
 * turns its status into a sprite. Items that no element names keep their earlier text and sprite.
 */
#include "panels/LiveToRatePanel.h"

#include <nlohmann/json.hpp>

#include "engine/app/Log.h"
#include "engine/core/FieldIo.h"
#include "engine/core/JsonDepth.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "panels/UpdateInfomation.h"

namespace {

// A JSON value read as text: strings as they are, numbers in decimal.
std::string AsText(const nlohmann::json& v) {
    // The reply may carry a code as 0 or as "0"; both come out as "0", so callers compare text
    // only.
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return std::to_string(v.get<long long>());
    if (v.is_null()) return "";
    return v.dump();
}

}  // namespace

void LiveToRatePanel::Fields(engine::FieldIo& io) {
    io("zj", zj);
    io("qx", qx);
    io("cf", cf);
    io("pq", pq);
    io("dc", dc);
    io("impingjia", impingjia);
    io("layoutGroup", layoutGroup);
}

void LiveToRatePanel::Awake() { Bind(); }

void LiveToRatePanel::Bind() {
    // Parts the template left unset are found by their names (also while the
    // strip is hidden and has not woken yet).
    engine::Transform* root = GetTransform();
    // Handles that are already set are skipped, so the template's own references win and repeated
    // calls do no new lookups for them.
    for (auto [field, name] : {std::pair{&zj, "zj"}, {&qx, "qx"}, {&cf, "cf"}, {&pq, "pq"}, {&dc, "dc"}})
        if (!field->Get())
            if (engine::Transform* t = root->Find(name)) *field = t->Owner();
    if (!layoutGroup.Get()) layoutGroup = GetComponent<engine::HorizontalLayoutGroup>();
}

std::shared_ptr<engine::Sprite> LiveToRatePanel::GetPingjiaSprite(const std::string& status) const {
    // A missing or empty status also ends here, at the fifth sprite.
    std::size_t index = 4;
    if (status == "1") index = 0;
    else if (status == "2") index = 1;
    else if (status == "3") index = 2;
    else if (status == "4") index = 3;
    const std::vector<engine::Handle<engine::Image>>* legend = &impingjia;
    if (legend->empty())
        if (UpdateInfomation* info = UpdateInfomation::Instance.Get()) legend = &info->impingjia;
    // A legend with fewer than five entries gives no sprite instead of an index out of range.
    if (index >= legend->size()) return nullptr;
    engine::Image* image = (*legend)[index].Get();
    return image ? image->sprite() : nullptr;
}

void LiveToRatePanel::SetPingJia(const std::optional<std::string>& json) {
    Bind();
    UpdateInfomation* info = UpdateInfomation::Instance.Get();
    if (info && info->mGetStudentInformation && info->mGetStudentInformation->result.carType == "C2") {
        if (auto* layout = layoutGroup.Get()) {
            layout->padding.left = 100;
            layout->padding.right = 100;
        }
        if (engine::SceneObject* item = pq.Get()) item->SetActive(false);
    }
    if (!json) return;
    nlohmann::json reply = engine::ParseBoundedJson(*json);
    // The order matters: operator[] on a mutable JSON value throws for an array or a number and
    // inserts a null for a missing key, so the type and the key are tested first.
    if (!reply.is_object() || !reply.contains("code") || AsText(reply["code"]) != "0") return;
    if (!reply.contains("result") || !reply["result"].is_array()) {
        engine::Log::Error("直播评价没有result数组");
        return;
    }
    for (const auto& element : reply["result"]) {
        if (!element.is_object()) continue;
        // A missing key reads as null, then as empty text, which matches no course, so the element
        // is skipped.
        const std::string key = AsText(element.value("courseKey", nlohmann::json()));
        engine::SceneObject* item = nullptr;
        // The key is searched for the course code, not compared whole, so text around the code
        // does not matter; the first match wins.
        if (key.find("JQRZJZW") != std::string::npos) item = zj.Get();
        else if (key.find("JQRQXXS") != std::string::npos) item = qx.Get();
        else if (key.find("JQRCFTC") != std::string::npos) item = cf.Get();
        else if (key.find("JQRPDDDTCHQB") != std::string::npos) item = pq.Get();
        else if (key.find("JQRDCRK") != std::string::npos) item = dc.Get();
        else continue;
        if (!item) continue;
        engine::Transform* image = item->GetTransform()->Find("Image");
        if (!image) continue;
        if (engine::Transform* label = image->Find("Text"))
            if (auto* text = label->Owner()->GetComponent<engine::Text>())
                text->text = AsText(element.value("evaluate", nlohmann::json()));
        if (auto* statusImage = image->Owner()->GetComponent<engine::Image>())
            statusImage->SetSprite(GetPingjiaSprite(AsText(element.value("evaluateStatus", nlohmann::json()))));
    }
}
