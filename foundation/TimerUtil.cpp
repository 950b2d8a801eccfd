/*
 * Keeps the list of running timers and advances them from the driver's frame update. AddTimer
 * makes sure a driver exists, stamps the start time and appends the timer; each frame
 * UpdateAllTimer calls Update, which reports progress, then completion, and then ends or restarts
 * the timer. The static lookups find a timer by flag, pointer or callback and act on it. Callbacks
 * may end any timer, their own included, so timers are held by a shared pointer during the call
 * and their callbacks are released only once none is running.
 */
#include "foundation/TimerUtil.h"

#include <algorithm>
#include <atomic>
#include <exception>

#include "engine/app/Log.h"
#include "engine/core/Time.h"

namespace qorvi::Util {
namespace {

const std::string kTag = "【TimerTrigger（容错）】:";

std::string NextId() {
    static std::atomic<std::uint64_t> next{1};
    return std::to_string(next.fetch_add(1));
}

// Runs one callback; a failure is logged and the timer goes on as if it had returned.
template <class F>
void Guarded(int& calling, F&& f) {
    // A count and not a flag, so that nested callbacks of one timer are tracked until the
    // outermost returns. Both handlers swallow the exception, so the decrement below is reached
    // and one failing timer cannot stop the others' frame.
    ++calling;
    try {
        f();
    } catch (const std::exception& e) {
        engine::Log::Error(kTag + "callback failed: " + e.what());
    } catch (...) {
        engine::Log::Error(kTag + "callback failed");
    }
    --calling;
}

}  // namespace

void TimerDriver::Update() { TimerUtil::UpdateAllTimer(); }

TimerUtil::Ptr TimerUtil::AddTimer(float time, const std::string& flag, bool loop, bool ignorTimescale) {
    // The constructor is private, which rules out std::make_shared. Shared ownership from the
    // start is what lets OnCompleted and OnUpdated return shared_from_this.
    Ptr t(new TimerUtil());
    t->_time = -1;
    // Fetched again whenever the handle yields no driver; without one no timer would advance.
    if (!_driver.Get()) _driver = qorvi::Common::SceneSingleton<TimerDriver>::Instance();
    t->_time = time;
    t->_loop = loop;
    t->_ignorTimescale = ignorTimescale;
    // Must follow the _ignorTimescale assignment, since that field selects the clock being read.
    t->_cachedTime = t->CurrentTime();
    // Checked before the timer joins the list, or it would find its own flag.
    if (!flag.empty() && HasTimer(flag) && _showLog)
        engine::Log::Warning(kTag + "存在相同的标识符【" + flag + "】！");
    t->_flag = flag.empty() ? NextId() : flag;
    _timers.push_back(t);
    return t;
}

bool TimerUtil::HasTimer(const std::string& flag) {
    return std::any_of(_timers.begin(), _timers.end(), [&](const Ptr& t) { return t->_flag == flag; });
}

namespace {
// Returns the first match in insertion order, hence the oldest timer. The result is a copy of the
// shared pointer, which keeps the timer alive while End takes it off the list.
template <class Pred>
TimerUtil::Ptr FindFirst(const std::vector<TimerUtil::Ptr>& timers, Pred pred) {
    for (const auto& t : timers)
        if (pred(*t)) return t;
    return nullptr;
}
void NoFlag(const std::string& flag, bool show) {
    if (show) engine::Log::Info(kTag + "定时器已完成触发或无此定时器！---Flag【" + flag + "】。");
}
}  // namespace

void TimerUtil::PauseTimer(const std::string& flag) {
    if (auto t = FindFirst(_timers, [&](const TimerUtil& x) { return x._flag == flag; })) t->Pause();
    else NoFlag(flag, _showLog);
}

void TimerUtil::ResumTimer(const std::string& flag) {
    if (auto t = FindFirst(_timers, [&](const TimerUtil& x) { return x._flag == flag; })) t->Resume();
    else NoFlag(flag, _showLog);
}

void TimerUtil::DelTimer(const std::string& flag) {
    if (auto t = FindFirst(_timers, [&](const TimerUtil& x) { return x._flag == flag; })) t->End();
    else NoFlag(flag, _showLog);
}

void TimerUtil::DelTimer(const Ptr& timerUtil) {
    if (timerUtil && std::find(_timers.begin(), _timers.end(), timerUtil) != _timers.end()) {
        timerUtil->End();
    } else if (_showLog) {
        engine::Log::Info(kTag + "此定时器已完成触发或无此定时器！");
    }
}

void TimerUtil::DelTimer(const CompletedEvent& completedEvent) {
    // Timers without a completion handler are passed over, so an empty delegate matches none of
    // them.
    if (auto t = FindFirst(_timers, [&](const TimerUtil& x) { return x._endEvent && x._endEvent == completedEvent; }))
        t->End();
    else if (_showLog)
        engine::Log::Info(kTag + "定时器已完成触发或无此定时器！---方法名：【" + completedEvent.Name() + "】。");
}

void TimerUtil::DelTimer(const UpdateEvent& updateEvent) {
    if (auto t = FindFirst(_timers, [&](const TimerUtil& x) { return x._updateEvent && x._updateEvent == updateEvent; }))
        t->End();
    else if (_showLog)
        engine::Log::Info(kTag + "定时器已完成触发或无此定时器！---方法名：【" + updateEvent.Name() + "】。");
}

void TimerUtil::UpdateAllTimer() {
    // The count is fixed up front so that callbacks which keep adding timers cannot prolong the
    // pass; the size test in the loop covers callbacks that shrink the list.
    const std::size_t n = _timers.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i >= _timers.size() || !_timers[i]) continue;
        Ptr keep = _timers[i];  // alive through its own callbacks even if they end it
        keep->Update();
    }
}

void TimerUtil::ClearAll() {
    // End erases from _timers, so the loop walks a copy, which also keeps each timer alive until
    // it has ended.
    std::vector<Ptr> all = _timers;
    for (auto& t : all) t->End();
    _timers.clear();
}

TimerUtil::Ptr TimerUtil::OnCompleted(CompletedEvent completedEvent) {
    if (!_endEvent) _endEvent = std::move(completedEvent);
    else if (_showLog) engine::Log::Info(kTag + "定时器已注册了Completed事件,请整合！");
    return shared_from_this();
}

TimerUtil::Ptr TimerUtil::OnUpdated(UpdateEvent updateEvent) {
    if (!_updateEvent) _updateEvent = std::move(updateEvent);
    else if (_showLog) engine::Log::Info(kTag + "定时器已注册了Update事件，请整合！");
    return shared_from_this();
}

void TimerUtil::Setloop(bool loop) {
    if (!_isFinish) _loop = loop;
    else if (_showLog) engine::Log::Info(kTag + "定时器已失效,设置Loop Fail！");
}

void TimerUtil::SetIgnoreTimeScale(bool ignoreTimescale) {
    if (!_isFinish) _ignorTimescale = ignoreTimescale;
    else if (_showLog) engine::Log::Info(kTag + "定时器已失效，设置IgnoreTimescale Fail！");
}

void TimerUtil::SetIsPause(bool pause) {
    if (pause) Pause();
    else Resume();
}

double TimerUtil::CurrentTime() const {
    return _ignorTimescale ? engine::Time::RealtimeSinceStartup() : engine::Time::GameTime();
}

void TimerUtil::Update() {
    if (_isFinish || _isPause) return;
    // Subtracted in double and narrowed afterwards, so precision does not fade as the clock grows.
    _timePassed = static_cast<float>(CurrentTime() - _cachedTime);
    if (_updateEvent) {
        // A zero duration reports completion.
        float ratio = _time > 0 ? _timePassed / _time : 1.0f;
        // Clamped because a frame usually lands past the end: a 2 s timer reports 0.25 at 0.5 s
        // and 1 at 2.03 s.
        ratio = ratio < 0 ? 0 : (ratio > 1 ? 1 : ratio);
        Guarded(_calling, [&] { _updateEvent(ratio); });
        DropCallbacksIfIdle();
        // The callback may have ended this timer; going on would run a completion that was
        // cancelled.
        if (_isFinish) return;
    }
    if (_timePassed < _time) return;
    if (_endEvent) {
        Guarded(_calling, [&] { _endEvent(); });
        DropCallbacksIfIdle();
        if (_isFinish) return;
    }
    // A loop restarts from the present clock and drops the overshoot: a 2 s timer completing at
    // 2.03 is next due at 4.03.
    if (!_loop) End();
    else _cachedTime = CurrentTime();
}

void TimerUtil::Pause() {
    if (!_isFinish) _isPause = true;
    else if (_showLog) engine::Log::Warning(kTag + "计时已经结束！");
}

void TimerUtil::Resume() {
    if (_isFinish) {
        if (_showLog) engine::Log::Warning(kTag + "计时已经结束！");
    } else if (_isPause) {
        _isPause = false;
        // Moves the start so that the pause does not count: with 0.7 s passed and the clock at 50,
        // the start becomes 49.3.
        _cachedTime = CurrentTime() - _timePassed;
    } else if (_showLog) {
        engine::Log::Warning(kTag + "计时并未处于暂停状态！");
    }
}

void TimerUtil::End() {
    auto it = std::find_if(_timers.begin(), _timers.end(), [this](const Ptr& t) { return t.get() == this; });
    // The list may hold the last reference apart from the caller's, so callers must keep a pointer
    // while the lines below write to the members.
    if (it != _timers.end()) _timers.erase(it);
    _time = -1;
    _isFinish = true;
    _isPause = false;
    _dropPending = true;
    DropCallbacksIfIdle();
}

void TimerUtil::DropCallbacksIfIdle() {
    // Clearing a delegate while it runs would destroy the callable under its own feet. During a
    // callback the request stays pending, and Update repeats this call afterwards.
    if (!_dropPending || _calling > 0) return;
    _dropPending = false;
    _updateEvent = nullptr;
    _endEvent = nullptr;
}

}  // namespace qorvi::Util
