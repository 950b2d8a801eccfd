// SetMessageToText: the practice records of the big map, the error records
// and the error screenshots of the selected car.
#include <algorithm>
#include <span>

#include <nlohmann/json.hpp>

#include "engine/app/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Resources.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "foundation/EventTriggerListener.h"
#include "foundation/JsonHelper.h"
#include "foundation/TimeHelper.h"
#include "foundation/Utils.h"
#include "livemap/WebGlMger.h"
#include "livemap/WebRequest.h"
#include "net/AllState.h"
#include "panels/DateProcess.h"
#include "panels/PanelFetch.h"
#include "panels/SetMessageToText.h"
#include "panels/UpdateInfomation.h"

namespace {

// Fills two record panels: the practice list and the error panel, which has a details tab and
// screenshot tabs. Opening a panel puts it in its waiting state and asks DateProcess or WebRequest
// for data. Lists passed to AnalysisTraining and GetMinTraining become rows in a routine on the
// next fixed step, while a screenshot reply starts CreateItem, which runs LoadImage for one
// picture after another. The two bind methods must run first, because the helpers silently skip
// handles that resolve to nothing. Both reason pop-ups share the clock wrongDataTimes, and
// imageQuery_ tells a current screenshot reply from an outdated one.
engine::SceneObject* Deep(engine::SceneObject* root, std::string_view name) {
    if (!root) return nullptr;
    engine::Transform* t = Utils::FindDeepChild(root, name);
    return t ? t->Owner() : nullptr;
}

// Compares immediate children only and takes the first match, so a same-named object deeper in a
// row is not picked up. A null root gives null, which lets lookups be nested without checks in
// between.
engine::SceneObject* Direct(engine::SceneObject* root, const std::string& name) {
    if (!root) return nullptr;
    for (engine::SceneObject* child : root->Children())
        if (child->Name() == name) return child;
    return nullptr;
}

void SetShown(const engine::Handle<engine::SceneObject>& h, bool show) {
    if (engine::SceneObject* o = h.Get()) o->SetActive(show);
}

// Asks for the state in the hierarchy, so an object whose own flag is on still counts as hidden
// when a parent is off. The reply handlers use this to tell whether their panel is still open.
bool ShownInHierarchy(const engine::Handle<engine::SceneObject>& h) {
    engine::SceneObject* o = h.Get();
    return o && o->ActiveInHierarchy();
}

engine::Text* TextOf(engine::SceneObject* o) { return o ? o->GetComponentInChildren<engine::Text>(true) : nullptr; }

void SetText(engine::SceneObject* o, const std::string& value) {
    if (engine::Text* t = TextOf(o)) t->text = value;
}

// The first child accompanies the "no records" messages and is hidden for the load-failure
// messages, which share the same text object.
void ShowFirstChild(const engine::Handle<engine::SceneObject>& h, bool show) {
    engine::SceneObject* o = h.Get();
    if (o && o->ChildCount() > 0) o->Child(0)->SetActive(show);
}

// Index 0 is destroyed on every pass because DestroyImmediate removes the child at once and the
// next one moves up. The count is fixed before the loop, since ChildCount shrinks during it. With
// 4 children and a limit of 15, 4 are removed; with 20, the last 5 stay.
void DestroyFirstChildren(const engine::Handle<engine::SceneObject>& h, int limit) {
    engine::SceneObject* o = h.Get();
    if (!o) return;
    const int n = std::min(static_cast<int>(o->ChildCount()), limit);
    for (int i = 0; i < n; ++i) engine::Object::DestroyImmediate(o->Child(0));
}

// Position 1 is the top of a vertical scroll view and 0 the bottom.
void ScrollToTop(engine::SceneObject* view) {
    if (auto* scroll = view ? view->GetComponent<engine::ScrollRect>() : nullptr)
        scroll->SetVerticalNormalizedPosition(1.0f);
}

// Looked up again at each use, because the selection can change while a request or download is
// running. The result is null when the selected id has no record, so callers must check it or pass
// it to SignedIn.
const StudentPageInfo* Selected() { return AllState::StudentPage.Find(AllState::_currentStudentDeviceID); }

// A missing record counts as not signed in, and so does one that lacks either the user id or the
// name.
bool SignedIn(const StudentPageInfo* record) { return record && !record->UserId.empty() && !record->StuName.empty(); }

// Does nothing when the object or its button is missing. Listeners are added, not replaced, so
// binding the same object twice would run the handler twice per click.
template <class F>
void OnClick(engine::SceneObject* o, F&& f) {
    if (auto* button = o ? o->GetComponent<engine::Button>() : nullptr) button->onClick.AddListener(std::forward<F>(f));
}

}  // namespace

// --- Practice records ---

void SetMessageToText::BindPracticePanel() {
    engine::SceneObject* panel = _wrongDateBG.Get();
    if (!panel) return;
    BackGround = Deep(panel, "BackGround");
    back = Deep(panel, "back");
    wait = Deep(panel, "wait");
    Texterror = Deep(panel, "Texterror");
    // This lookup and the two below start at BackGround, so if that object is missing they come
    // out null as well.
    WrongGroup = Deep(BackGround.Get(), "WrongGroup");
    Prefab_wrongDate = Deep(BackGround.Get(), "Prefab_wrongDate");
    WrongDateShow = Deep(BackGround.Get(), "WrongDateShow");
    // The callbacks capture a handle instead of the raw pointer, and resolve it when they run. An
    // event that arrives after this component is gone then does nothing.
    auto self = engine::Handle<SetMessageToText>(this);
    OnClick(back.Get(), [self] {
        if (auto* s = self.Get()) s->OnClickCloseLianXiJiLu();
    });
    if (engine::SceneObject* popup = WrongDateShow.Get()) {
        auto* listener = EventTriggerListener::Get(popup);
        // Held: the pop-up stays; left: it closes 3 s later.
        listener->onDown += [self](engine::SceneObject*) {
            if (auto* s = self.Get()) s->wrongDataTimes = 0;
        };
        listener->onExit += [self](engine::SceneObject*) {
            if (auto* s = self.Get()) s->wrongDataTimes = 1;
        };
    }
    if (engine::SceneObject* bg = BackGround.Get())
        EventTriggerListener::Get(bg)->onDown += [self](engine::SceneObject*) {
            if (auto* s = self.Get()) {
                SetShown(s->WrongDateShow, false);
                // Pressing the background closes the pop-up, so its clock is switched off as well.
                s->wrongDataTimes = 0;
            }
        };
}

// Opens the panel with the wait sign up and the row group hidden, so rows left from the last
// opening are not seen while new data is fetched. With no student records the empty message
// appears at once and nothing is requested.
void SetMessageToText::OnClickLianXiJiLu() {
    SetShown(_wrongDateBG, true);
    SetShown(wait, true);
    // Must be shown before the request below, because AnalysisTraining discards a list that
    // arrives while BackGround is hidden.
    SetShown(BackGround, true);
    SetShown(Texterror, false);
    SetShown(WrongGroup, false);
    engine::Log::Error("学员数量=" + std::to_string(AllState::StudentPage.Count()));
    if (AllState::StudentPage.Count() == 0)
        NoLianxijilu();
    else
        DateProcess::GetMaxWrongMessage();
    SetCameraControl(false);
}

void SetMessageToText::OnClickCloseLianXiJiLu() {
    SetShown(BackGround, false);
    SetShown(_wrongDateBG, false);
    SetShown(lianxijilu, true);
    SetShown(WrongDateShow, false);
    // A row routine still waiting for its fixed step would show the panel again when it resumes,
    // so closing has to stop it.
    trainingRows_.Stop();
    SetCameraControl(true);
}

void SetMessageToText::AnalysisTraining(const std::vector<TrainingParameters>& list) {
    // A list that arrives after the panel was closed is dropped here.
    if (!ShownInHierarchy(BackGround)) return;
    SetShown(WrongGroup, true);
    // Stopped before the old rows are cleared. If a second list came before the first routine
    // resumed, both routines would otherwise add their rows to the group.
    trainingRows_.Stop();
    // The limit equals the row cap in BuildTrainingRows, so a full earlier list is removed
    // completely. This comes before the empty check so that old rows do not remain beside the "no
    // records" message.
    DestroyFirstChildren(WrongGroup, 15);
    if (list.empty()) {
        NoLianxijilu();
        return;
    }
    trainingRows_ = StartRoutine(BuildTrainingRows(list));
}

// The list is taken by value because the routine suspends at once, and the caller's vector may be
// gone when it resumes. At most 15 rows are built: 40 records give the first 15, and 3 give 3.
// There is no further suspension after the wait, so the rows appear together with the wait sign
// going away.
engine::Routine SetMessageToText::BuildTrainingRows(std::vector<TrainingParameters> list) {
    co_await engine::NextFixedStep();
    const std::size_t n = std::min<std::size_t>(list.size(), 15);
    for (std::size_t i = 0; i < n; ++i) {
        engine::Log::Info("练习记录" + std::to_string(i) + "=" + JsonHelper::ToJsonStr(list[i]));
        SetDateToText(list[i]);
    }
    SetShown(wait, false);
    SetShown(Texterror, false);
    SetShown(_wrongDateBG, true);
    SetShown(BackGround, true);
    ScrollToTop(Direct(BackGround.Get(), "Scroll View"));
}

// Copies the hidden template into the group and fills the copy's direct children by name. A child
// missing from the template is skipped and the rest of the row is still filled.
void SetMessageToText::SetDateToText(const TrainingParameters& record) {
    engine::SceneObject* tpl = Prefab_wrongDate.Get();
    engine::SceneObject* group = WrongGroup.Get();
    if (!tpl || !group) return;
    engine::SceneObject* row = engine::Instantiate(tpl, group->GetTransform());
    row->SetName(record.userName);
    row->SetActive(true);
    SetText(Direct(row, "shijan"), record.dateTime);
    SetText(Direct(row, "xingming"), record.userName);
    SetText(Direct(row, "chepai"), record.plateNumber);
    SetText(Direct(row, "lianximoshi"), record.practiceMode);
    SetText(Direct(row, "lianxixiangmu"), record.courseName);
    const std::optional<double> score = ParseScore(record.totalScore);
    if (engine::Text* text = TextOf(Direct(row, "xiangmudefen"))) {
        // A score that is not a number is shown as it came, without a colour.
        text->text = score ? ShortestNumber(*score) : record.totalScore;
        // The colour is chosen from a fraction of 100, so a score of 85 is passed on as 0.85.
        if (score) DateProcess::SetTextColor(text, *score / 100.0);
    }
    if (engine::SceneObject* reason = Direct(row, "koufenyuanyin")) {
        const std::vector<std::string> reasons = record.errDesc.value_or(std::vector<std::string>{});
        // The row has room for the first reason only, shortened to fit. The click handler keeps
        // its own copy of the full list for the pop-up.
        if (!reasons.empty()) SetTextWithEllipsis(TextOf(reason), reasons.front());
        auto self = engine::Handle<SetMessageToText>(this);
        OnClick(reason, [self, reasons] {
            if (auto* s = self.Get()) s->ClickWrongDate(reasons);
        });
        // Hidden only for a readable score of exactly 100. A score that is not a number keeps the
        // reason visible, as does 99.5.
        reason->SetActive(!(score && *score == 100));
    }
}

// Numbers the reasons from 1, one per line: "a" and "b" become "1. a" and "2. b", each ended by a
// line break. An empty list still opens the pop-up, with no text.
void SetMessageToText::ClickWrongDate(const std::vector<std::string>& reasons) {
    std::string text;
    for (std::size_t i = 0; i < reasons.size(); ++i) text += std::to_string(i + 1) + ". " + reasons[i] + "\r\n";
    ShowReasonPopup(WrongDateShow.Get(), text);
}

// Serves both panels. The layout is rebuilt after the text is set and before the pop-up is shown,
// so it appears already fitted to its new text. Setting the clock to 1 starts the automatic
// closing, and doing so again for another row restarts the full delay.
void SetMessageToText::ShowReasonPopup(engine::SceneObject* popup, const std::string& text) {
    if (!popup) return;
    SetText(Deep(popup, "date"), text);
    if (auto* rect = popup->GetComponent<engine::RectTransform>())
        engine::LayoutRebuilder::ForceRebuildLayoutImmediate(rect);
    popup->SetActive(true);
    wrongDataTimes = 1;
}

void SetMessageToText::NoLianxijilu() {
    SetShown(wait, false);
    SetShown(Texterror, true);
    SetText(Texterror.Get(), "暂无练习记录");
    ShowFirstChild(Texterror, true);
}

void SetMessageToText::SetErrorShowBig() {
    SetShown(wait, false);
    SetShown(Texterror, true);
    SetText(Texterror.Get(), "页面好像开小差了，请稍后重试");
    ShowFirstChild(Texterror, false);
}

// The two settings run opposite to each other: switching the toggle on turns the card state on and
// clears _isShowPlate, and switching it off does the reverse.
void SetMessageToText::ClickChaPai(engine::Toggle*, bool on) {
    if (WebGlMger* map = WebGlMger::Instance.Get()) map->SetCarCardState(on);
    AllState::_isShowPlate = !on;
}

// --- Error records ---

const std::vector<SetMessageToText::CourseTab>& SetMessageToText::CourseTabs() {
    // The order matters: courseToggles is filled and read by the same index, and the first entry
    // is the tab that ScreenshotToggleClick opens.
    static const std::vector<CourseTab> tabs = {{"JQRDCRK_Toggle", "1"},
                                                {"JQRCFTC_Toggle", "2"},
                                                {"JQRQXXS_Toggle", "3"},
                                                {"JQRZJZW_Toggle", "4"},
                                                {"JQRPQ_Toggle", "5"}};
    return tabs;
}

// The panel is built anew on each click and starts hidden, so both branches have to show it. A
// signed-in student gets the wait sign while the list loads; otherwise the not-signed-in text
// takes its place.
void SetMessageToText::OnClickCuoWuJiLu() {
    WrongDate_Min_Binding();
    if (SignedIn(Selected())) {
        SetShown(_wrongDate_MinMapBG, true);
        SetShown(NEWErrorRecord, true);
        SetShown(minWrongDateShow, false);
        SetShown(minScrollView, false);
        SetShown(TextNoLogin, false);
        SetShown(errordata, false);
        SetShown(waitmin, true);
        SetCameraControl(false);
    } else {
        SetShown(_wrongDate_MinMapBG, true);
        SetShown(NEWErrorRecord, true);
        SetShown(TextNoLogin, true);
        SetShown(minScrollView, false);
        SetShown(minWrongDateShow, false);
        SetShown(errordata, false);
        SetShown(waitmin, false);
    }
}

void SetMessageToText::WrongDate_Min_Binding() {
    if (WebGlMger* map = WebGlMger::Instance.Get()) map->OnCleanMemory();
    // An earlier panel that was hidden, not closed, goes first.
    StopScreenshotRoutines();
    minRows_.Stop();
    if (engine::SceneObject* old = _wrongDate_MinMapBG.Get()) engine::Object::DestroyImmediate(old);
    // The items sat beside the template inside the old panel and went with it, so only their
    // handles are left to clear.
    itemList.clear();
    // Makes a screenshot reply requested for the previous panel count as outdated, so it cannot
    // fill the new one.
    ++imageQuery_;
    engine::SceneObject* panel = MakePanel("Prefabs/UI/WrongDate_MinMapBG", canvas_.Get());
    _wrongDate_MinMapBG = panel;
    if (!panel) return;
    // Places the panel two positions after the result button among its siblings: with the button
    // at index 4, the panel goes to 6. Without that button the panel keeps the position it was
    // created with.
    if (UpdateInfomation* info = UpdateInfomation::Instance.Get())
        if (engine::SceneObject* backBtn = info->_resultBtn.Get())
            panel->GetTransform()->SetSiblingIndex(backBtn->GetTransform()->SiblingIndex() + 2);

    ScreenshotView = Deep(panel, "ScreenshotView");
    NEWErrorRecord = Deep(panel, "NEWErrorRecord");
    errordata = Deep(panel, "errordata");
    waitmin = Deep(panel, "waitmin");
    engine::SceneObject* record = NEWErrorRecord.Get();
    TextNoLogin = Deep(record, "TextNoLogin");
    minScrollView = Deep(record, "Scroll View");
    engine::SceneObject* backObj = Deep(record, "back");
    _returnBtn = backObj ? backObj->GetComponent<engine::Button>() : nullptr;
    minWrongGroup = Deep(record, "WrongGroup");
    minPrefab_wrongDate = Deep(record, "Prefab_wrongDate");
    minWrongDateShow = Deep(record, "WrongDateShow");
    engine::SceneObject* screenshotToggle = Deep(record, "Screenshot_Toggle");
    engine::SceneObject* detailsToggle = Deep(record, "Details_Toggle");
    Screenshot_Toggle = screenshotToggle ? screenshotToggle->GetComponent<engine::Toggle>() : nullptr;
    Details_Toggle = detailsToggle ? detailsToggle->GetComponent<engine::Toggle>() : nullptr;
    ScreenshotMode = Deep(record, "ScreenshotMode");
    Screenshot_Panel = Deep(record, "Screenshot_Panel");
    Details_Panel = Deep(record, "Details_Panel");
    courseToggles.clear();
    for (const CourseTab& tab : CourseTabs()) {
        engine::SceneObject* o = Deep(record, tab.toggle);
        // A missing toggle still adds an empty entry. Skipping it would shift the later tabs, and
        // they would request another course's code.
        courseToggles.emplace_back(o ? o->GetComponent<engine::Toggle>() : nullptr);
    }
    Item = Deep(record, "Item");
    ImagePop = Deep(panel, "ImagePop");
    ImagePop_Back = Deep(ImagePop.Get(), "ImagePop_Back");
    ImagePop_Image = Deep(ImagePop.Get(), "ImagePop_Image");
    ImagePop_Text = Deep(ImagePop.Get(), "ImagePop_Text");

    auto self = engine::Handle<SetMessageToText>(this);
    if (auto* button = _returnBtn.Get())
        button->onClick.AddListener([self] {
            if (auto* s = self.Get()) s->OnClickCloseMin();
        });
    if (engine::SceneObject* popup = minWrongDateShow.Get()) {
        auto* listener = EventTriggerListener::Get(popup);
        listener->onDown += [self](engine::SceneObject*) {
            engine::Log::Info("按下");
            if (auto* s = self.Get()) s->wrongDataTimes = 0;
        };
        listener->onExit += [self](engine::SceneObject*) {
            engine::Log::Info("抬起");
            if (auto* s = self.Get()) s->wrongDataTimes = 1;
        };
    }
    if (record)
        EventTriggerListener::Get(record)->onDown += [self](engine::SceneObject*) {
            if (auto* s = self.Get()) SetShown(s->minWrongDateShow, false);
        };
    if (auto* toggle = Screenshot_Toggle.Get())
        toggle->onValueChanged.AddListener([self](bool on) {
            if (auto* s = self.Get()) s->ScreenshotToggleClick(on);
        });
    if (auto* toggle = Details_Toggle.Get())
        toggle->onValueChanged.AddListener([self](bool on) {
            if (auto* s = self.Get()) s->DetailsToggleClick(on);
        });
    for (std::size_t i = 0; i < courseToggles.size(); ++i) {
        if (auto* toggle = courseToggles[i].Get()) {
            std::string code = CourseTabs()[i].code;
            toggle->onValueChanged.AddListener([self, code](bool on) {
                if (auto* s = self.Get()) s->CourseKeyClick(on, code);
            });
        }
    }
    OnClick(ImagePop_Back.Get(), [self] {
        if (auto* s = self.Get()) SetShown(s->ImagePop, false);
    });
    // Comes after the listeners are attached, so that the change it raises reaches
    // DetailsToggleClick, which starts loading the first list.
    if (auto* toggle = Details_Toggle.Get()) toggle->SetIsOn(true);
}

// Switching tabs also reports the toggle that goes off; that event is ignored, since the tab going
// on sets up the view.
void SetMessageToText::DetailsToggleClick(bool on) {
    if (!on) return;
    SetShown(Details_Panel, true);
    SetShown(Screenshot_Panel, false);
    SetShown(ScreenshotMode, false);
    SetShown(errordata, false);
    if (SignedIn(Selected()))
        DateProcess::GetMinWrongMessage();
    else
        SetShown(TextNoLogin, true);
}

void SetMessageToText::ScreenshotToggleClick(bool on) {
    if (!on) return;
    SetShown(Details_Panel, false);
    SetShown(Screenshot_Panel, true);
    SetShown(ScreenshotMode, true);
    SetShown(TextNoLogin, false);
    SetShown(errordata, false);
    SetShown(waitmin, false);
    // The reverse-parking tab is loaded again every time, once.
    engine::Toggle* reverse = courseToggles.empty() ? nullptr : courseToggles.front().Get();
    // Turning on a toggle that is off runs CourseKeyClick through its listener. If it is already
    // on, setting it again is no change and raises nothing, so the load is started directly. Doing
    // both would request the pictures twice.
    if (reverse && !reverse->isOn())
        reverse->SetIsOn(true);
    else
        CourseKeyClick(true, CourseTabs().front().code);
}

void SetMessageToText::StopScreenshotRoutines() {
    screenshotRoutine_.Stop();
    imageRoutine_.Stop();
}

// Runs for the tab being left as well as the one being entered. Both reset the messages and the
// scroll bar, but only the entered tab clears the items and sends a request.
void SetMessageToText::CourseKeyClick(bool on, const std::string& code) {
    SetShown(TextNoLogin, false);
    SetShown(errordata, false);
    SetShown(waitmin, false);
    if (auto* scroll = ScreenshotView.Get() ? ScreenshotView.Get()->GetComponent<engine::ScrollRect>() : nullptr)
        if (auto* bar = scroll->verticalScrollbar()) bar->SetValue(1.0f);
    // The tab going off must stop here. If its event came second, going on would cancel the load
    // that the new tab had just started.
    if (!on) return;
    // Stopped before the items are destroyed, so that a running download cannot add a picture of
    // the old tab to the cleared list.
    StopScreenshotRoutines();
    for (auto& item : itemList)
        if (engine::SceneObject* o = item.Get()) engine::Object::DestroyImmediate(o);
    itemList.clear();
    if (WebGlMger* map = WebGlMger::Instance.Get()) map->OnCleanMemory();
    const StudentPageInfo* record = Selected();
    // The callback keeps this number and compares it with the member when the reply comes. If tab
    // "1" was sent as 5 and tab "2" then as 6, a late reply for 5 no longer matches and is
    // dropped.
    const int query = ++imageQuery_;
    auto self = engine::Handle<SetMessageToText>(this);
    // Without a selected record an empty user id is sent; CreateItem then shows the not-signed-in
    // text instead of pictures.
    WebRequest::Instance()->GetAllErrorCorrectionImages(record ? record->UserId : std::string(), code,
                                                        [self, query] {
                                                            SetMessageToText* s = self.Get();
                                                            // Only the reply of the tab shown now is drawn.
                                                            if (!s || query != s->imageQuery_) return;
                                                            s->screenshotRoutine_ = s->StartRoutine(s->CreateItem());
                                                        });
}

engine::Routine SetMessageToText::CreateItem() {
    SetShown(waitmin, false);
    // Checked when the reply is in, not when the request is sent, because the student may have
    // signed out or the selection may have changed meanwhile.
    if (!SignedIn(Selected())) {
        SetShown(TextNoLogin, true);
        co_return;
    }
    // A copy, because the loop suspends at every download and a later reply could change the
    // shared list while it is being walked.
    const std::vector<AllErrorCorrectionImages> list = WebRequest::Instance()->errorImageList;
    if (list.empty()) {
        SetShown(errordata, true);
        co_return;
    }
    for (const AllErrorCorrectionImages& image : list) {
        // Each picture is awaited before the next starts, which keeps the items in list order.
        // Keeping the handle in the member lets StopScreenshotRoutines end the current download
        // too. A picture that fails ends only its own routine, and the loop goes on with the next.
        imageRoutine_ = StartRoutine(LoadImage(image.imageUrl, image.imageTimestamp));
        auto done = engine::Wait(imageRoutine_);
        co_await done;
    }
}

// The address is taken by value so that it outlives the suspension during the download. Every
// early return leaves the list without an item for this picture, since the item is created only
// after the image has been decoded.
engine::Routine SetMessageToText::LoadImage(std::string url, std::int64_t timestamp) {
    // Screenshot addresses come from the service: http and https only.
    if (!panels::IsHttpUrl(url)) {
        engine::Log::Error("错误截图地址不是http或https");
        co_return;
    }
    auto fetch = panels::Send(engine::HttpRequest::Get(url));
    co_await fetch->op;
    if (!fetch->result.ok) {
        engine::Log::Error("错误截图下载失败 " + fetch->result.error);
        co_return;
    }
    const std::string& body = fetch->result.body;
    // The 2 by 2 size is a placeholder that LoadImage replaces with that of the decoded picture,
    // so width and height are read only afterwards.
    auto texture = std::make_shared<engine::Texture2D>(2, 2);
    if (!texture->LoadImage(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(body.data()),
                                                           body.size()))) {
        engine::Log::Error("错误截图不是图片 " + url);
        co_return;
    }
    auto sprite = engine::Sprite::Create(
        texture, engine::Rect(0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())),
        engine::Vector2(0.5f, 0.5f));
    // Resolved after the download rather than before it, because the panel and its template may be
    // gone by then.
    engine::SceneObject* tpl = Item.Get();
    if (!tpl) co_return;
    engine::SceneObject* item = engine::Instantiate(tpl, tpl->GetTransform()->Parent());
    item->SetActive(true);
    // Recorded so that the next tab change can destroy it.
    itemList.emplace_back(item);
    engine::SceneObject* button = Direct(item, "Button");
    if (auto* image = button ? button->GetComponent<engine::Image>() : nullptr) image->SetSprite(sprite);
    std::string stamp;
    try {
        stamp = TimeHelper::FromUnixTimeMilliseconds(timestamp).ToString("yyyy-MM-dd HH:mm:ss");
    } catch (const std::exception&) {
        // A timestamp that cannot be converted leaves the stamp empty. PadDateTime then gives
        // empty texts, and the picture is still listed, without a time.
        stamp.clear();
    }
    const std::string date = PadDateTime(stamp, 1);
    const std::string time = PadDateTime(stamp, 2);
    SetText(Direct(item, "TimeText"), "   " + date);
    SetText(Direct(item, "DateText"), time);
    auto self = engine::Handle<SetMessageToText>(this);
    // The handler holds a share of the sprite, so the enlarged view can use the picture without
    // downloading it again.
    OnClick(button, [self, sprite, text = date + " " + time] {
        if (auto* s = self.Get()) s->ShowImagePop(sprite, text);
    });
}

void SetMessageToText::ShowImagePop(std::shared_ptr<engine::Sprite> sprite, const std::string& text) {
    SetShown(ImagePop, true);
    if (auto* image = ImagePop_Image.Get() ? ImagePop_Image.Get()->GetComponent<engine::Image>() : nullptr)
        image->SetSprite(std::move(sprite));
    SetText(ImagePop_Text.Get(), text);
}

// Closing destroys the panel, unlike the practice panel, which is only hidden. The routines are
// stopped first, and the query number is raised so that a reply still under way is ignored.
void SetMessageToText::OnClickCloseMin() {
    StopScreenshotRoutines();
    minRows_.Stop();
    ++imageQuery_;
    if (engine::SceneObject* panel = _wrongDate_MinMapBG.Get()) engine::Object::DestroyImmediate(panel);
    itemList.clear();
    SetShown(cuowujilu, true);
    SetCameraControl(true);
}

// Drops a list that arrives when the panel is hidden or gone. Otherwise it stops a pending build
// and clears up to 10 old rows, the same number BuildMinRows can add, before showing the empty
// message or starting a new build.
void SetMessageToText::GetMinTraining(const std::vector<MinTraining>& list) {
    if (!ShownInHierarchy(_wrongDate_MinMapBG)) return;
    minRows_.Stop();
    DestroyFirstChildren(minWrongGroup, 10);
    if (list.empty()) {
        SetShown(waitmin, false);
        SetShown(errordata, true);
        SetText(errordata.Get(), "暂无错误记录");
        ShowFirstChild(errordata, true);
        return;
    }
    minRows_ = StartRoutine(BuildMinRows(list));
}

// Owns its copy of the list across the wait. Of 14 records the first 10 become rows. The scroll
// view is made visible only once it is filled, and then moved to the top.
engine::Routine SetMessageToText::BuildMinRows(std::vector<MinTraining> list) {
    co_await engine::NextFixedStep();
    engine::Log::Info("列表的长度为           " + std::to_string(list.size()));
    const std::size_t n = std::min<std::size_t>(list.size(), 10);
    for (std::size_t i = 0; i < n; ++i) SetMinDateToText(list[i]);
    SetShown(_wrongDate_MinMapBG, true);
    SetShown(NEWErrorRecord, true);
    SetShown(minScrollView, true);
    SetShown(TextNoLogin, false);
    SetShown(waitmin, false);
    ScrollToTop(Deep(Details_Panel.Get(), "Scroll View"));
}

void SetMessageToText::SetMinDateToText(const MinTraining& record) {
    engine::SceneObject* tpl = minPrefab_wrongDate.Get();
    engine::SceneObject* group = minWrongGroup.Get();
    if (!tpl || !group) return;
    engine::SceneObject* row = engine::Instantiate(tpl, group->GetTransform());
    row->SetActive(true);
    SetText(Direct(row, "koufenshijian"), record.errorTime);
    // For the mock exam phase the column shows the course type; any other phase is shown under its
    // own name.
    SetText(Direct(row, "lianximoshi"), record.phaseStr == "模拟考试" ? record.courseTypeStr : record.phaseStr);
    SetText(Direct(row, "koufenxiangmu"), record.courseName);
    if (engine::Text* text = TextOf(Direct(row, "koufen"))) {
        const std::optional<double> score = ParseScore(record.score);
        if (score) {
            std::string shown = ShortestNumber(*score);
            // The score is shown as a deduction: 5 becomes "-5" in red. Text that is not a number
            // is shown unchanged and keeps the template's colour.
            shown.insert(shown.begin(), '-');
            text->text = std::move(shown);
            text->color = engine::Color(231 / 255.0f, 58 / 255.0f, 58 / 255.0f, 1.0f);
        } else {
            text->text = record.score;
        }
    }
    if (engine::SceneObject* reason = Direct(row, "koufenyuanyin")) {
        SetText(reason, record.errorDesc);
        auto self = engine::Handle<SetMessageToText>(this);
        // The description is copied into the handler because the record belongs to a list that is
        // gone once the rows are built. The pop-up is looked up at the time of the click.
        OnClick(reason, [self, desc = record.errorDesc] {
            if (auto* s = self.Get()) s->ShowReasonPopup(s->minWrongDateShow.Get(), desc);
        });
    }
}

// Reports a failed load in the same text object as the empty result, so the first child has to be
// hidden again here.
void SetMessageToText::SetErrorShowMin() {
    SetShown(errordata, true);
    SetText(errordata.Get(), "页面好像开小差了，请稍后重试");
    ShowFirstChild(errordata, false);
    SetShown(waitmin, false);
}
