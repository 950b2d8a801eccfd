/*
 * Turns taps and holds into brake and release requests for the shown roster record, and draws the
 * button from that record's breakStatus. The pointer handlers and Update set breakStatus first,
 * then call UpdateBreakState, then Send. The result of a send is posted to the main thread, where
 * OnSent leaves SendID or needRefush for the next Update to act on. One timer, jishiTime, serves
 * the tap window, the hold and both waits for an answer.
 */
#include "panels/ClickBtnNew.h"

#include "engine/app/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "foundation/DateTime.h"
#include "livemap/AllSprite.h"
#include "livemap/CarController.h"
#include "livemap/WebGlMger.h"
#include "net/AllState.h"
#include "net/SocketHelper.h"
#include "panels/DateProcess.h"

using engine::Log;

// Looks the record up by id on each call, so a device that has left the roster gives null instead
// of a stale pointer.
StudentPageInfo* ClickBtnNew::Student() const {
    return student.empty() ? nullptr : AllState::StudentPage.Find(student);
}

void ClickBtnNew::Awake() {
    btn = engine::Handle<engine::Button>(Owner()->GetComponent<engine::Button>());
    im = engine::Handle<engine::Image>(Owner()->GetComponent<engine::Image>());
    if (engine::Transform* wait = GetTransform()->Find("waite")) objWait = wait->Owner();
    if (engine::Transform* label = GetTransform()->Find("Label"))
        mtex = engine::Handle<engine::Text>(label->Owner()->GetComponent<engine::Text>());
    // Init may run before the widgets are found; it then just stores the id, and the redraw below
    // shows it.
    setUp_ = true;
    UpdateBreakState();
}

void ClickBtnNew::Init(const StudentPageInfo* info) {
    student = info ? info->Deviceid : std::string();
    if (setUp_) UpdateBreakState();
}

bool ClickBtnNew::Waiting() const {
    engine::SceneObject* wait = objWait.Get();
    return wait && wait->ActiveSelf();
}

// A missing record is drawn as none. Each call also zeroes ClickNum and jishiTime, so breakStatus
// has to be set before calling, and a wait is timed from this call.
void ClickBtnNew::UpdateBreakState() {
    StudentPageInfo* record = Student();
    EBreakState state = record ? record->breakStatus : EBreakState::none;
    bool clickable = true;
    std::string caption = "连点3次远程刹车";
    int face = 0;
    bool wait = false;
    switch (state) {
        case EBreakState::onBreak:
            caption = "长按解除刹车";
            face = 3;
            isJiShi = false;
            break;
        case EBreakState::Breaking:
            clickable = false;
            caption = "远程刹车中";
            face = 3;
            wait = true;
            // Keeps Update's timer running, so a brake that gets no answer ends after waitTime.
            isJiShi = true;
            break;
        case EBreakState::UnBreaking:
            clickable = false;
            caption = "刹车解除中";
            face = 3;
            wait = true;
            isJiShi = true;
            break;
        default:
            isJiShi = false;
            break;
    }
    if (engine::Button* b = btn.Get()) b->SetInteractable(clickable);
    if (engine::Text* t = mtex.Get()) t->text = caption;
    if (engine::SceneObject* w = objWait.Get()) w->SetActive(wait);
    ClickNum = 0;
    jishiTime = 0;
    SetImage(face);
}

// Faces 1 and 2 show the tap count, 0 the none state and 3 the braked and waiting states. An id
// outside clickBreakState leaves the picture as it is, but the car's card is still updated.
void ClickBtnNew::SetImage(int id) {
    AllSprite* sprites = AllSprite::Instance.Get();
    if (!sprites) return;
    if (engine::Image* image = im.Get())
        if (id >= 0 && static_cast<std::size_t>(id) < sprites->clickBreakState.size())
            image->SetSprite(sprites->clickBreakState[static_cast<std::size_t>(id)]);
    StudentPageInfo* record = Student();
    WebGlMger* map = WebGlMger::Instance.Get();
    if (!record || record->Deviceid.empty() || !map) return;
    auto it = map->cars.find(record->Deviceid);
    CarController* car = it == map->cars.end() ? nullptr : it->second.Get();
    if (!car) return;
    // During Breaking and UnBreaking the card keeps the sprite it had; only the two settled states
    // change it.
    if (record->breakStatus == EBreakState::onBreak)
        car->SetImage(sprites->CarNumberSprite(2));
    else if (record->breakStatus == EBreakState::none)
        car->SetImage(sprites->CarNumberSprite(0));
}

void ClickBtnNew::OnPointerDown(engine::PointerEventData&) {
    if (Waiting()) return;
    isDown = true;
    StudentPageInfo* record = Student();
    if (!record) return;
    if (record->breakStatus == EBreakState::none) {
        // A stale count restarts first, so the new first tap is timed.
        if (ClickNum > 0 && engine::Time::GameTime() - clickTimeNow >= onceTime) UpdateBreakState();
        // Each tap restarts the timer, so onceTime limits the gap between taps and not the whole
        // series: with 1.5 s, taps at 0, 1.2 and 2.4 s still brake.
        isJiShi = true;
        jishiTime = 0;
        ClickNum += 1;
        Log::Info("点击刹车次数=" + std::to_string(ClickNum));
        SetImage(ClickNum);
        clickTimeNow = static_cast<float>(engine::Time::GameTime());
        if (ClickNum >= 3) {
            // Set before the redraw, so that the waiting indicator appears and further taps are
            // ignored while the request is under way.
            record->breakStatus = EBreakState::Breaking;
            UpdateBreakState();
            Send(2);
        }
    } else if (record->breakStatus == EBreakState::onBreak) {
        // Times the hold from this press. Letting go early leaves the timer running, but Update
        // also asks for isDown, and the next press starts again from 0.
        isJiShi = true;
        jishiTime = 0;
    }
}

void ClickBtnNew::OnPointerUp(engine::PointerEventData&) {
    if (Waiting()) return;
    isDown = false;
}

void ClickBtnNew::Update() {
    // Comes before the record check, so the event is reported even if the button shows no device
    // by now. It names the ids saved by OnSent, not those of the shown record.
    if (SendID == 1 || SendID == 2) {
        DateProcess::SetBuriedPoint(SendID == 1 ? EBuriedPoint::Robot_Brake : EBuriedPoint::Robot_BrakeTime, "2",
                                    sentUserId_, sentDeviceId_, DateTime::UtcNow(), "1");
        SendID = 0;
    }
    if (needRefush) {
        needRefush = false;
        UpdateBreakState();
    }
    StudentPageInfo* record = Student();
    if (!record || record->Deviceid.empty() || !isJiShi) return;
    jishiTime += engine::Time::DeltaTime();
    switch (record->breakStatus) {
        case EBreakState::none:
            // The next tap came too late: the redraw clears a count of 1 or 2 and restores the
            // first face.
            if (jishiTime > onceTime) {
                Log::Info("连点超时，回初始状态");
                record->breakStatus = EBreakState::none;
                UpdateBreakState();
            }
            break;
        case EBreakState::onBreak:
            if (isDown && jishiTime > pressTime) {
                Log::Info("长按2秒，发送解刹");
                record->breakStatus = EBreakState::UnBreaking;
                UpdateBreakState();
                Send(3);
                // The pointer-up that ends this hold is ignored while the indicator shows, so the
                // press is closed here.
                isDown = false;
            }
            break;
        case EBreakState::Breaking:
            // No answer in time counts as a failed brake; going back to none lets the user tap
            // again.
            if (jishiTime > waitTime) {
                Log::Info("刹车等待时间结束，返回刹车失败");
                record->breakStatus = EBreakState::none;
                UpdateBreakState();
            }
            break;
        case EBreakState::UnBreaking:
            // Falls back to onBreak, the state the hold started from, so the release can be tried
            // again.
            if (jishiTime > removeTime) {
                Log::Info("解刹车等待时间结束，返回解刹车失败");
                record->breakStatus = EBreakState::onBreak;
                UpdateBreakState();
            }
            break;
    }
}

void ClickBtnNew::Send(int index) {
    // The completion acts on the car it was sent for, whatever is shown by then.
    StudentPageInfo* record = Student();
    std::string deviceId = record ? record->Deviceid : std::string();
    std::string userId = record ? record->UserId : std::string();
    SocketHelper::AndroidBrake(index, deviceId, [self = engine::Weak(this), index, deviceId, userId](bool ok) {
        // May run on the socket's thread: everything it touches waits for the main thread.
        engine::MainThread::Post([self, index, ok, deviceId, userId] {
            // With the button gone, a failure still has to correct the roster record, while a
            // success changes nothing there.
            if (ClickBtnNew* button = self.Get())
                button->OnSent(index, ok, deviceId, userId);
            else if (!ok)
                ApplyFailedSend(index, deviceId);
        });
    });
}

// Restores the state each request started from: none for 2, onBreak for 3. It needs no button, and
// does nothing if the device has left the roster.
void ClickBtnNew::ApplyFailedSend(int index, const std::string& deviceId) {
    if (StudentPageInfo* record = AllState::StudentPage.Find(deviceId))
        record->breakStatus = index == 2 ? EBreakState::none : EBreakState::onBreak;
}

void ClickBtnNew::OnSent(int index, bool ok, const std::string& deviceId, const std::string& userId) {
    if (ok) {
        // Success means the instruction was sent, not that the car obeyed; breakStatus stays in
        // its waiting state until an answer changes it or Update times out.
        Log::Info(index == 2 ? "发送刹车成功,等待返回结果" : "发送解除刹车成功");
        if (!deviceId.empty()) {
            SendID = index == 2 ? 1 : 2;
            sentDeviceId_ = deviceId;
            sentUserId_ = userId;
        }
        return;
    }
    Log::Info(index == 2 ? "发送刹车失败" : "发送解除刹车失败");
    ApplyFailedSend(index, deviceId);
    // If another device is shown by now, the corrected record is enough, because Init draws it
    // when that device is selected again.
    if (!deviceId.empty() && deviceId == student) needRefush = true;
}
