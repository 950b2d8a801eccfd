/*
 * Applies two kinds of roster message to the shared AllState::StudentPage. The student list
 * updates known records in place, adds new ones and gathers the ids it no longer carries; the
 * logon notice replaces or adds records. When the map names a single device, new records of other
 * devices are turned away. After a change, NeedGetVideo checks whether the device is the current
 * student on the small map and, if so, flags the return on the map and the panel.
 */
#include <algorithm>
#include <memory>

#include "engine/app/Log.h"
#include "livemap/WebGlMger.h"
#include "net/AllState.h"
#include "net/WebCarPageInfoResult.h"
#include "net/WebDeviceLogonResult.h"
#include "panels/UpdateInfomation.h"
#include "protocol/MessageText.h"
#include "protocol/Smartdevice.pb.h"

namespace {

// Empty means no restriction, and that is also the answer while no map exists.
std::string SingleDevice() {
    WebGlMger* map = WebGlMger::Instance.Get();
    return map ? map->singleDeviceID : std::string();
}

void SelectedCameBack() {
    engine::Log::Error("小地图学员上线了");
    if (WebGlMger* map = WebGlMger::Instance.Get()) map->_isLoging = 2;
    if (UpdateInfomation* panel = UpdateInfomation::Instance.Get()) panel->isShowLianxiMode = true;
}

std::unique_ptr<StudentPageInfo> NewRecord(const StudentPageInfoMessage& entry) {
    auto record = std::make_unique<StudentPageInfo>();
    record->SetServerResult(entry);
    return record;
}

}  // namespace

void WebCarPageInfoResult::SetServerResult(const WebCarPageInfoResultMessage& message) {
    engine::Log::Info("学员数量=" + std::to_string(message.studentpageinfo_size()));
    const std::string single = SingleDevice();
    for (const StudentPageInfoMessage& entry : message.studentpageinfo()) {
        engine::Log::Info("学员=" + protocol::DiagnosticJson(entry));
        const std::string& id = entry.deviceid();
        // A known device keeps its record object and its place in the roster order; only the
        // contents are refreshed.
        if (StudentPageInfo* record = AllState::StudentPage.Find(id)) {
            record->SetServerResult(entry);
        } else {
            auto fresh = NewRecord(entry);
            if (single.empty()) {
                AllState::StudentPage.Add(id, std::move(fresh));
            } else if (id == single) {
                AllState::StudentPage.Add(id, std::move(fresh));
                return;   // the one device is in; nothing else of this list matters
            } else {
                continue;   // another device: dropped
            }
        }
        NeedGetVideo(id);
    }
    NeedDeleteStudentList.clear();
    // Ids are only gathered here, not removed. With A, B, C in the roster and A, C in the message,
    // the list becomes just B.
    for (const std::string& id : AllState::StudentPage.Keys()) {
        bool carried = std::any_of(message.studentpageinfo().begin(), message.studentpageinfo().end(),
                                   [&](const StudentPageInfoMessage& e) { return e.deviceid() == id; });
        if (!carried) NeedDeleteStudentList.push_back(id);
    }
}

void WebCarPageInfoResult::NeedGetVideo(const std::string& device) {
    if (!SingleDevice().empty()) return;
    if (device == AllState::_currentStudentDeviceID && AllState::_currentMap == ESenceInfo::smallMap) SelectedCameBack();
}

void WebDeviceLogonResult::SetServerResult(const NotifyWebDeviceLogonResultMessage& message) {
    const std::string single = SingleDevice();
    for (const StudentPageInfoMessage& entry : message.studentpageinfo()) {
        const std::string& id = entry.deviceid();
        if (!single.empty() && id != single) continue;
        if (AllState::StudentPage.ContainsKey(id)) {
            // Add refuses an id that is present, so the old record must go first. The device moves
            // to the end of the roster order, and a pointer to its old record is no longer valid.
            AllState::StudentPage.Remove(id);
            AllState::StudentPage.Add(id, NewRecord(entry));
            NeedGetVideo(id);
            return;   // later entries of this notice are not applied
        }
        auto record = NewRecord(entry);
        // Copied before the move, because record is null once the roster owns it.
        std::string name = record->StuName;
        AllState::StudentPage.Add(id, std::move(record));
        NeedGetVideo(id);
        engine::Log::Info("学员 " + name + "上线了,deviceid=" + id);
    }
}

void WebDeviceLogonResult::NeedGetVideo(const std::string& device) {
    if (device == AllState::_currentStudentDeviceID && AllState::_currentMap == ESenceInfo::smallMap) SelectedCameBack();
}
