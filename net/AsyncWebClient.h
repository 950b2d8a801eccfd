#pragma once
// The one WebSocket connection to the device service: connects, logs in on
// every open, sends the 5 s heartbeat and, during a call, the 2 s in-call
// heartbeat, reconnects once after every close unless the application is in
// the background, and sends the frames SocketHelper builds. Frames go to the
// msgHandler receivers on the client's I/O thread; open, close and send
// completions are handled on the main thread, and events of a replaced
// client are dropped by generation.
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "engine/core/Timers.h"
#include "engine/websocket/WebSocketClient.h"
#include "foundation/SceneSingleton.h"

class ScreenCallingHeartbeatReqMessage;

// Receivers of one event; add, remove and invoke from any thread.
template <class... Args>
class WebClientEvent {
public:
    using Handler = std::function<void(Args...)>;
    int Add(Handler handler) {
        std::lock_guard lock(mutex_);
        handlers_.emplace(++next_, std::move(handler));
        return next_;
    }
    void Remove(int id) {
        std::lock_guard lock(mutex_);
        handlers_.erase(id);
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        handlers_.clear();
    }
    bool Empty() const {
        std::lock_guard lock(mutex_);
        return handlers_.empty();
    }
    void Invoke(Args... args) const {
        std::map<int, Handler> copy;
        {
            std::lock_guard lock(mutex_);
            copy = handlers_;
        }
        for (const auto& [id, h] : copy) h(args...);
    }

private:
    mutable std::mutex mutex_;
    std::map<int, Handler> handlers_;
    int next_ = 0;
};

// A queued send (nothing queues them; the queue is emptied on every close).
struct SendAsyncData {
    std::function<void(bool)> complted;
    std::string data;
};

class AsyncWebClient : public qorvi::Common::SceneSingleton<AsyncWebClient> {
public:
    static inline WebClientEvent<const std::string&> msgHandler;   // I/O thread
    static inline WebClientEvent<const std::string&> errHandler;   // main thread
    static inline WebClientEvent<const engine::WebSocketOpenEvent&> openHandler;
    static inline WebClientEvent<const engine::WebSocketCloseEvent&> closeHandler;
    // Options of every client made (tests: a CA file, a shorter wait).
    static inline engine::WebSocketOptions clientOptions;

    std::unique_ptr<engine::WebSocketClient> client;
    float heartCheckTime = 5;
    float heartServerTimeOut = 5;
    std::string HeartData;
    float callHeaetTime = 2;
    engine::TimerId callHeaet;
    std::string url;
    std::deque<SendAsyncData> SendMsgQueue;
    engine::TimerId SendHeart;

    // The live instance, without creating one.
    static AsyncWebClient* Existing();

    bool IsConnected() const;
    void ConnectAsync(const std::string& addr);
    void SetHeaetData();
    void OpenCallHeaet(const ScreenCallingHeartbeatReqMessage& data);
    void CloseCallHeaet();
    void SendAsync(const std::string& bytes, std::function<void(bool)> completed);
    void SendHeartAsync(const std::string& bytes);
    void Close();
    // A spaced reconnect attempt is waiting.
    bool ReconnectPending() const { return static_cast<bool>(reconnect_); }

protected:
    void Awake() override;
    void OnDestroy() override;
    void OnApplicationQuit() override;

private:
    void StartAttempt(bool firstConnect);
    void OnOpen(const engine::WebSocketOpenEvent& e);
    void OnClose(const engine::WebSocketCloseEvent& e);
    void ScheduleReconnect();
    void DropPendingReconnect();
    void ReleaseClient();
    void StopHeartbeats();
    static bool InBackground();

    double lastAttemptStart_ = -std::numeric_limits<double>::infinity();
    engine::TimerId reconnect_;
    std::string callHeartFrame_;
    static inline engine::Handle<AsyncWebClient> current_;
};
