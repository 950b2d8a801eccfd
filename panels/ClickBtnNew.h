#pragma once
// The remote brake button of the detail panel: three quick taps brake the
// selected car, a two-second press on a braked car releases it. It shows
// the brake state of the selected device's roster record, waits a bounded
// time for the car's answer and mirrors the state on the car's plate card.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/EventHandlers.h"

class StudentPageInfo;
namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

class ClickBtnNew : public engine::Component, public engine::IPointerDownHandler, public engine::IPointerUpHandler {
public:
    engine::Handle<engine::Button> btn;
    engine::Handle<engine::Image> im;
    // Waiting indicator; while it shows the button ignores the pointer.
    engine::Handle<engine::SceneObject> objWait;
    engine::Handle<engine::Text> mtex;
    // The device whose record the button shows (the roster owns the record);
    // empty on the big map.
    std::string student;
    int ClickNum = 0;
    // Game time of the last counted tap.
    float clickTimeNow = 0;
    bool isJiShi = false;
    float jishiTime = 0;
    bool isDown = false;
    float onceTime = 1.5f;
    float pressTime = 2.0f;
    float waitTime = 5.0f;
    float removeTime = 5.0f;
    // Redraw on the next frame.
    bool needRefush = false;
    // Pending usage event: 1 brake sent, 2 release sent.
    int SendID = 0;

    // The shown record, or null.
    StudentPageInfo* Student() const;
    // `info`: the selected device's record, or null on the big map.
    void Init(const StudentPageInfo* info);
    void UpdateBreakState();
    void SetImage(int id);

    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;

protected:
    void Awake() override;
    void Update() override;

private:
    bool Waiting() const;
    // Sends instruction 2 (brake) or 3 (release) for the shown device.
    void Send(int index);
    // The completion of a send for `deviceId`, on the main thread.
    void OnSent(int index, bool ok, const std::string& deviceId, const std::string& userId);
    static void ApplyFailedSend(int index, const std::string& deviceId);

    bool setUp_ = false;
    // Whose car the pending usage event names.
    std::string sentDeviceId_, sentUserId_;
};
