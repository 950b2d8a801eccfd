/*
 * Runs one socket through its whole life. ConnectAsync stores the address, starts an attempt and
 * arms the heartbeat timer, and OnOpen sends the device login. OnClose tells the receivers and
 * then either releases the client, when in the background, or hands over to ScheduleReconnect,
 * which calls StartAttempt again with the stored address. The heartbeat timers belong to this
 * object and not to a client, so they run on across reconnects and SendHeartAsync skips the ticks
 * that find no open socket. ReleaseClient is the common way out and also cancels a waiting
 * reconnect.
 */
#include "net/AsyncWebClient.h"

#include <exception>

#include "engine/app/Log.h"
#include "engine/core/Time.h"
#include "livemap/WebGlMger.h"
#include "net/AllState.h"
#include "net/LogRedaction.h"
#include "net/NetSettings.h"
#include "net/SocketHelper.h"
#include "panels/UpdateInfomation.h"
#include "protocol/MessageText.h"
#include "protocol/Smartdevice.pb.h"
#include "protocol/TwinkleEnvelope.h"

AsyncWebClient* AsyncWebClient::Existing() { return current_.Get(); }

void AsyncWebClient::Awake() {
    // Existing() answers from this handle, so it yields no instance until Awake has run.
    current_ = engine::Handle<AsyncWebClient>(this);
    LogRedaction::Install();
}

bool AsyncWebClient::InBackground() {
    WebGlMger* map = WebGlMger::Instance.Get();
    // Without a map object the application counts as in the foreground, so reconnects stay
    // enabled.
    return map && map->isPasue;
}

bool AsyncWebClient::IsConnected() const { return client && client->State() == engine::WebSocketState::Open; }

// Replaces the client with a new one for the stored url. The handlers are attached before Connect
// so that no early event is missed; a throw from here is caught by the callers.
void AsyncWebClient::StartAttempt(bool firstConnect) {
    engine::WebSocketOptions options = clientOptions;
    // The 30 s wait is for the first connect; reconnects keep the client's default.
    if (!firstConnect) options.connectWait = engine::WebSocketOptions{}.connectWait;
    client = std::make_unique<engine::WebSocketClient>(url, options);
    // Captures nothing of this object because it runs on the I/O thread; it touches only the
    // static, locked receiver list.
    client->OnFrame([](std::uint64_t, std::string bytes) { msgHandler.Invoke(bytes); });
    client->OnOpen([self = engine::Weak(this)](const engine::WebSocketOpenEvent& e) {
        if (AsyncWebClient* me = self.Get()) me->OnOpen(e);
    });
    client->OnClose([self = engine::Weak(this)](const engine::WebSocketCloseEvent& e) {
        if (AsyncWebClient* me = self.Get()) me->OnClose(e);
    });
    // Taken before Connect, so the reconnect spacing is measured from the start of an attempt and
    // not from its failure.
    lastAttemptStart_ = engine::Time::UnscaledTime();
    client->Connect();
}

void AsyncWebClient::ConnectAsync(const std::string& addr) {
    // Tears down the earlier connection and its timer first; otherwise a second call would leave
    // two heartbeat timers running.
    if (client || SendHeart) {
        ReleaseClient();
        if (SendHeart) engine::Timers::Stop(SendHeart);
        SendHeart = {};
    }
    DropPendingReconnect();
    try {
        url = addr;
        StartAttempt(true);
        engine::Log::Error("开始 WebSocket 链接请求:" + addr);
        // The callback reads HeartData on each tick, so a frame rebuilt later by SetHeaetData is
        // used without restarting the timer.
        SendHeart = engine::Timers::Every(
            heartCheckTime, [this] { SendHeartAsync(HeartData); }, -1.0, engine::TimeKind::Game, Owner());
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("连接失败:") + e.what());
    }
}

void AsyncWebClient::OnOpen(const engine::WebSocketOpenEvent& e) {
    if (!client || e.generation != client->Generation()) return;   // a replaced client's late event
    openHandler.Invoke(e);
    engine::Log::Error("WebSocket 链接成功" + e.url);
    SocketHelper::WSDeviceLogin();
    // Moves logid only from 0 to 1; another value is left as it is, also when a reconnect opens.
    if (WebGlMger* map = WebGlMger::Instance.Get(); map && map->logid == 0) map->logid = 1;
}

void AsyncWebClient::OnClose(const engine::WebSocketCloseEvent& e) {
    if (!client || e.generation != client->Generation()) return;
    closeHandler.Invoke(e);
    if (!e.wasClean) {
        errHandler.Invoke(e.reason);
        engine::Log::Error("socket OnError" + e.reason);
    }
    engine::Log::Error("OnClose ,断开连接了：Message：" + std::to_string(e.code) + "  | " + e.reason);
    // In the background the client is dropped and nothing is scheduled, so a later connection
    // needs a new ConnectAsync.
    if (InBackground()) {
        engine::Log::Info(std::string("后台不重连 closeHandler=") + (closeHandler.Empty() ? "False" : "True"));
        ReleaseClient();
        return;
    }
    client->Detach();
    SendMsgQueue.clear();
    if (UpdateInfomation* panel = UpdateInfomation::Instance.Get()) panel->OnCloseNet();
    // Tested again after the panel call: with no client left there is nothing to reconnect.
    if (!client) return;
    // An attempt already under way must not be replaced by another.
    if (client->State() == engine::WebSocketState::Connecting) return;
    ScheduleReconnect();
}

void AsyncWebClient::ScheduleReconnect() {
    // One attempt per close, but never sooner than the spacing after the
    // previous attempt started: a refused port must not become one attempt
    // per frame.
    double wait = lastAttemptStart_ + NetSettings::ReconnectMinSpacing() - engine::Time::UnscaledTime();
    auto attempt = [this] {
        // Cleared first, since the timer has fired: ReconnectPending turns false and ReleaseClient
        // finds no timer to stop.
        reconnect_ = {};
        // The application may have gone to the background during the wait, so the test made in
        // OnClose is repeated.
        if (InBackground()) {
            ReleaseClient();
            return;
        }
        try {
            StartAttempt(false);
        } catch (const std::exception& ex) {
            engine::Log::Error(std::string("连接失败:") + ex.what());
        }
    };
    // With a spacing of 2 s, a close 0.5 s after the attempt began waits 1.5 s; a close after 10 s
    // gives -8 and reconnects at once.
    if (wait <= 0) {
        attempt();
        return;
    }
    reconnect_ = engine::Timers::After(wait, attempt, engine::TimeKind::Unscaled, Owner());
}

void AsyncWebClient::DropPendingReconnect() {
    if (reconnect_) engine::Timers::Stop(reconnect_);
    reconnect_ = {};
}

void AsyncWebClient::ReleaseClient() {
    // Comes before the null test, so a waiting attempt is cancelled even when no client exists and
    // cannot reopen the connection later.
    DropPendingReconnect();
    if (!client) return;
    client->Detach();
    client->Close();
    client.reset();
}

void AsyncWebClient::StopHeartbeats() {
    if (SendHeart) engine::Timers::Stop(SendHeart);
    SendHeart = {};
    if (callHeaet) engine::Timers::Stop(callHeaet);
    callHeaet = {};
}

void AsyncWebClient::SetHeaetData() {
    HeartbeatReq beat;
    beat.set_clientid(AllState::clientId);
    beat.set_jxid(AllState::_schoolId);
    beat.set_screenlogintype("2");
    engine::Log::Error("初始化心跳包数据 " + protocol::DiagnosticJson(beat));
    auto frame = protocol::Wrap(SmartDeviceType::HeartbeatReq, beat);
    // On a failed wrap the previous HeartData stays in use.
    if (!frame) {
        engine::Log::Error(frame.Error().text);
        return;
    }
    HeartData = frame.Value();
}

void AsyncWebClient::OpenCallHeaet(const ScreenCallingHeartbeatReqMessage& data) {
    // A call heartbeat that is already running keeps its first frame; new data needs
    // CloseCallHeaet first.
    if (callHeaet) return;
    engine::Log::Info("通话心跳开始：" + protocol::DiagnosticJson(data));
    auto frame = protocol::Wrap(SmartDeviceType::ScreenCallingHeartBeatReq, data);
    if (!frame) {
        engine::Log::Error(frame.Error().text);
        return;
    }
    // Kept in a member because the timer callback reads it long after the data argument is gone.
    callHeartFrame_ = frame.Value();
    callHeaet = engine::Timers::Every(
        callHeaetTime, [this] { SendHeartAsync(callHeartFrame_); }, -1.0, engine::TimeKind::Game, Owner());
}

void AsyncWebClient::CloseCallHeaet() {
    if (!callHeaet) return;
    engine::Log::Info("通话心跳 关闭");
    engine::Timers::Stop(callHeaet);
    callHeaet = {};
}

void AsyncWebClient::SendAsync(const std::string& bytes, std::function<void(bool)> completed) {
    if (!IsConnected()) return;
    try {
        client->Send(bytes, completed);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("发送失败:") + e.what());
        if (completed) completed(false);
    }
}

void AsyncWebClient::SendHeartAsync(const std::string& bytes) {
    // Tested before the empty check, so ticks without a connection write no log line.
    if (!IsConnected()) return;
    if (bytes.empty()) engine::Log::Error("心跳数据为空，请检查心跳数据");
    SendAsync(bytes, {});
}

// Stops the regular heartbeat only; the call heartbeat timer lasts until CloseCallHeaet or
// StopHeartbeats.
void AsyncWebClient::Close() {
    try {
        if (client) engine::Log::Info("关闭网络");
        ReleaseClient();
        if (SendHeart) engine::Timers::Stop(SendHeart);
        SendHeart = {};
    } catch (const std::exception&) {
    }
}

void AsyncWebClient::OnApplicationQuit() {
    ReleaseClient();
    msgHandler.Clear();
    openHandler.Clear();
    closeHandler.Clear();
    StopHeartbeats();
}

// Leaves the static receiver lists alone, since they belong to the class and can outlive this
// instance.
void AsyncWebClient::OnDestroy() {
    ReleaseClient();
    StopHeartbeats();
}
