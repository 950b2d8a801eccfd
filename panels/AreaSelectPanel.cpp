/*
 * Builds a drop-down with one button per map area and turns a tap into an area switch. Bind finds
 * the parts in Awake and again before ToggleClick and ButOnClick use them; Start clones the
 * template button for each area. A choice updates the map's current area, runs SceneChang, changes
 * the label and schedules the toggle's switch-off, whose change callback hides the list.
 */
#include "panels/AreaSelectPanel.h"

#include "engine/app/Log.h"
#include "engine/core/FieldIo.h"
#include "engine/core/Prefab.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "livemap/AreaData.h"
#include "livemap/WebGlMger.h"

void AreaSelectPanel::Fields(engine::FieldIo& io) {
    io("toggle", toggle);
    io("but", but);
    io("SelectBtns", SelectBtns);
    io("Content", Content);
}

void AreaSelectPanel::Awake() {
    // Invoke in ButOnClick finds the method by this text, so the two names must stay identical.
    RegisterMethod("WaitCloseSelectBtns", [this] { WaitCloseSelectBtns(); });
    Bind();
}

void AreaSelectPanel::Bind() {
    // Parts the template left unset are found by their names.
    engine::Transform* root = GetTransform();
    if (!toggle.Get())
        if (engine::Transform* t = root->Find("toggle")) toggle = t->Owner()->GetComponent<engine::Toggle>();
    if (!but.Get())
        if (engine::Transform* t = root->Find("but")) but = t->Owner();
    if (!Content.Get()) {
        engine::Transform* t = root->Find("SelectBtns/Content");
        Content = t ? t : root->Find("Content");
    }
    if (!SelectBtns.Get()) {
        engine::Transform* t = root->Find("SelectBtns");
        // With no SelectBtns object, the button parent itself becomes the part that is shown and
        // hidden.
        if (!t && Content.Get()) t = Content.Get();
        if (t) SelectBtns = t->Owner();
    }
}

void AreaSelectPanel::Start() {
    // Listeners hold a handle instead of a raw pointer, so one that fires after the panel is gone
    // does nothing.
    auto self = engine::Handle<AreaSelectPanel>(this);
    if (auto* t = toggle.Get()) {
        // The chooser starts closed, so the first tap opens the list.
        t->SetIsOnWithoutNotify(false);
        // The silent set above raises no change event, so the list has to be hidden explicitly.
        ToggleClick(false);
        t->onValueChanged.AddListener([self](bool on) {
            if (auto* s = self.Get()) s->ToggleClick(on);
        });
    }
    WebGlMger* map = WebGlMger::Instance.Get();
    if (!map) return;
    engine::SceneObject* tpl = but.Get();
    for (const auto& area : map->areaData) {
        if (!area || !tpl) continue;
        engine::SceneObject* copy = engine::Instantiate(tpl, Content.Get());
        copy->SetActive(true);
        copy->SetName(area->areaID);
        if (engine::Transform* label = copy->GetTransform()->Find("Text"))
            if (auto* text = label->Owner()->GetComponent<engine::Text>()) text->text = area->areaName;
        if (auto* button = copy->GetComponent<engine::Button>())
            button->onClick.AddListener([self, id = area->areaID] {
                if (auto* s = self.Get()) s->ButOnClick(id);
            });
    }
    if (map->currentArea) SetLabel(map->currentArea->areaName);
}

void AreaSelectPanel::SetLabel(const std::string& name) {
    engine::Toggle* t = toggle.Get();
    if (!t) return;
    if (engine::Transform* label = t->GetTransform()->Find("Label"))
        if (auto* text = label->Owner()->GetComponent<engine::Text>()) text->text = name;
}

void AreaSelectPanel::ToggleClick(bool on) {
    Bind();
    if (engine::SceneObject* list = SelectBtns.Get()) list->SetActive(on);
}

void AreaSelectPanel::ButOnClick(const std::string& id) {
    Bind();
    WebGlMger* map = WebGlMger::Instance.Get();
    if (!map) return;
    // Tapping the area already shown returns before any close is scheduled, so the list stays
    // open.
    if (map->currentArea && map->currentArea->areaID == id) return;
    // A copy: SceneChang may touch the list.
    const auto areas = map->areaData;
    for (const auto& area : areas) {
        if (!area || area->areaID != id) continue;
        engine::Log::Info(area->areaID + "!!!@!@@!@!" + id);
        // Set before SceneChang, so code that reads the current area during the switch sees the
        // new one.
        map->currentArea = area;
        map->SceneChang(area);
        SetLabel(area->areaName);
        Invoke("WaitCloseSelectBtns", 0.5f);
    }
}

void AreaSelectPanel::WaitCloseSelectBtns() {
    if (auto* t = toggle.Get()) t->SetIsOn(false);
}
