#pragma once
// Process-wide countdown timers keyed by a text flag, advanced once per frame
// by the TimerDriver component (found or created on the first AddTimer). A
// timer reports progress 0..1 each frame, runs its completion action when
// its duration has passed, then ends or (looping) starts over from that
// frame. Game clock (scaled) or real time since start-up. Main thread only.
//
//   TimerUtil::AddTimer(2.0f, "wiper")->OnUpdated(progress)->OnCompleted(done);
//
// Callbacks compare by identity (Delegate.h), so DelTimer(MakeDelegate(this,
// &Car::Done)) ends the timer that was given that same handler.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Delegate.h"
#include "foundation/SceneSingleton.h"

namespace qorvi::Util {

class TimerDriver : public qorvi::Common::SceneSingleton<TimerDriver> {
protected:
    void Update() override;
};

class TimerUtil : public std::enable_shared_from_this<TimerUtil> {
public:
    using Ptr = std::shared_ptr<TimerUtil>;
    using UpdateEvent = qorvi::Delegate<void(float)>;
    using CompletedEvent = qorvi::Action;

    // An empty flag becomes the timer's own decimal id. A flag already in use
    // is warned about and the timer is added all the same.
    static Ptr AddTimer(float time, const std::string& flag = {}, bool loop = false, bool ignorTimescale = false);
    static bool HasTimer(const std::string& flag);
    // Act on the oldest timer with the flag.
    static void PauseTimer(const std::string& flag);
    static void ResumTimer(const std::string& flag);
    static void DelTimer(const std::string& flag);
    static void DelTimer(const Ptr& timerUtil);
    static void DelTimer(const CompletedEvent& completedEvent);
    static void DelTimer(const UpdateEvent& updateEvent);
    static void UpdateAllTimer();
    static void ShowLog(bool show) { _showLog = show; }
    // Ends every timer without calling anything (shutdown, tests).
    static void ClearAll();
    static std::size_t Count() { return _timers.size(); }

    // Set once; a second one is refused with a message. Return this timer.
    Ptr OnCompleted(CompletedEvent completedEvent);
    Ptr OnUpdated(UpdateEvent updateEvent);
    void Setloop(bool loop);
    void SetIgnoreTimeScale(bool ignoreTimescale);
    bool IsPause() const { return _isPause; }
    void SetIsPause(bool pause);
    float TimePassed() const { return _timePassed; }
    // The timer's clock now.
    double CurrentTime() const;
    const std::string& Flag() const { return _flag; }
    bool IsFinish() const { return _isFinish; }

private:
    TimerUtil() = default;
    void Update();
    void Pause();
    void Resume();
    void End();
    void DropCallbacksIfIdle();

    static inline std::vector<Ptr> _timers;
    static inline engine::Handle<TimerDriver> _driver;
    static inline bool _showLog = true;

    UpdateEvent _updateEvent;
    CompletedEvent _endEvent;
    float _time = -1;
    bool _loop = false;
    bool _ignorTimescale = false;
    std::string _flag;
    double _cachedTime = 0;
    float _timePassed = 0;
    bool _isFinish = false;
    bool _isPause = false;
    int _calling = 0;           // inside one of this timer's callbacks
    bool _dropPending = false;  // ended from inside a callback
};

}  // namespace qorvi::Util
