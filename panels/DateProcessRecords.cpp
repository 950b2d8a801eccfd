// DateProcess: the practice-record and error-record queries and their replies.
#include <exception>

#include <nlohmann/json.hpp>

#include "engine/app/Log.h"
#include "engine/core/JsonDepth.h"
#include "engine/ui/Text.h"
#include "foundation/ColorUtil.h"
#include "foundation/JsonHelper.h"
#include "livemap/AreaData.h"
#include "livemap/WebGlMger.h"
#include "net/AllState.h"
#include "net/HttpRquest.h"
#include "net/ServerAPI.h"
#include "panels/DateProcess.h"
#include "panels/SetMessageToText.h"

namespace {

// True when the body is a JSON object whose "msg" is "OK".
bool MsgOk(const std::string& body) {
    nlohmann::json reply = engine::ParseBoundedJson(body);
    // The type is checked before get, which would throw if msg were a number or null.
    return reply.is_object() && reply.contains("msg") && reply["msg"].is_string() &&
           reply["msg"].get<std::string>() == "OK";
}

// A body that cannot be read is logged and becomes an empty Reply, so the caller carries on as if
// there were no records.
template <class Reply>
Reply ReadReply(const std::string& body) {
    try {
        return JsonHelper::ToObject<Reply>(std::optional<std::string_view>(body));
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("记录解析失败 ") + e.what());
        return Reply{};
    }
}

TextTable JsonHeader() {
    TextTable header;
    header.Set("Content-Type", "application/json");
    return header;
}

}  // namespace

// Collects the user ids and posts them as a JSON array. The answer arrives later in
// GetMaxTrainingDate2, which checks it and passes the records on to the listeners of
// StudentWrongDate.
void DateProcess::GetMaxWrongMessage() {
    _trainingList.clear();
    WebGlMger* map = WebGlMger::Instance.Get();
    const bool much = map && map->isMuchScene();
    // Without a current area this is empty, and on a multi-area site only records with an empty
    // areaId then pass the filter below.
    const std::string area = map && map->currentArea ? map->currentArea->areaID : std::string();
    for (const std::string& id : AllState::StudentPage.Keys()) {
        const StudentPageInfo* record = AllState::StudentPage.Find(id);
        if (!record || record->UserId.empty()) continue;
        if (much && record->areaId != area) {
            engine::Log::Info("练习记录不查询= Deviceid:" + record->Deviceid + " areaId:" + record->areaId);
            continue;
        }
        _trainingList.push_back(record->UserId);
    }
    // With nobody to ask about, no request is sent and the panel is told straight away.
    if (_trainingList.empty()) {
        if (SetMessageToText* panel = SetMessageToText::_instance.Get()) panel->NoLianxijilu();
        return;
    }
    const std::string body = nlohmann::json(_trainingList).dump();
    engine::Log::Info("获取练习记录参数=" + body);
    HttpRquest::Instance().NewHttpPose(ServerCommon::ServerAPI::BASE_HOME_TEST + AllState::_trainingParametersUrl, body,
                                       &DateProcess::GetMaxTrainingDate2, JsonHeader());
}

void DateProcess::GetMaxTrainingDate2(const std::optional<std::string>& body) {
    // The user may have left the big map while the request was under way; such a late reply is
    // dropped without a message, as is an empty body.
    if (AllState::_currentMap != ESenceInfo::bigMap || !body || body->empty()) return;
    if (!MsgOk(*body)) {
        engine::Log::Error("服务异常");
        if (SetMessageToText* panel = SetMessageToText::_instance.Get()) panel->SetErrorShowBig();
        return;
    }
    GetMaxTrainingDate(ReadReply<GetTrainingInformation>(*body));
}

void DateProcess::GetMaxTrainingDate(const GetTrainingInformation& reply) {
    engine::Log::Info("练习记录条数=" + std::to_string(reply.result.size()));
    // Listeners receive a reference into the reply, which ends with the call, so one that keeps
    // the records must copy them.
    StudentWrongDate(reply.result);
}

void DateProcess::GetMinWrongMessage() {
    if (AllState::StudentPage.Count() == 0) return;
    if (const StudentPageInfo* record = AllState::StudentPage.Find(AllState::_currentStudentDeviceID)) {
        _minMessageState.deviceId = record->Deviceid;
        _minMessageState.userId = record->UserId;
    }
    // The state is turned into text here, so a later query that refills _minMessageState cannot
    // alter this request.
    HttpRquest::Instance().NewHttpPose(ServerCommon::ServerAPI::BASE_HOME_TEST + AllState::_minParametersUrl,
                                       JsonHelper::ToJsonStr(_minMessageState), &DateProcess::GetMinTrainingDate2,
                                       JsonHeader());
}

void DateProcess::GetMinTrainingDate2(const std::optional<std::string>& body) {
    // The error query belongs to the small map, so its reply counts only while that map is still
    // shown.
    if (AllState::_currentMap != ESenceInfo::smallMap || !body || body->empty()) return;
    if (!MsgOk(*body)) {
        engine::Log::Error("服务异常");
        if (SetMessageToText* panel = SetMessageToText::_instance.Get()) panel->SetErrorShowMin();
        return;
    }
    // A reply that passed MsgOk may still fail to parse; MinWrongDate's listeners then get an
    // empty list.
    GetMinTrainingDate(ReadReply<GetMinInformation>(*body));
}

void DateProcess::GetMinTrainingDate(const GetMinInformation& reply) {
    engine::Log::Info("错误记录条数=" + std::to_string(reply.result.size()));
    MinWrongDate(reply.result);
}

void DateProcess::SetTextColor(engine::Text* text, double ratio) {
    if (!text) return;
    // Both bounds are exclusive: a ratio of exactly 0.79 gets the middle colour and exactly 0.59
    // the last one. NaN fails both tests and gets the last one too.
    const char* hex = ratio > 0.79 ? "#13C2C2" : ratio > 0.59 ? "#FFBD00" : "#FF4D4F";
    text->color = qorvi::Util::ColorUtil::HexToColor(hex);
}
