#pragma once
// Where the loop reads real time. The app uses SteadyClock; tests use
// ManualClock, which follows the frames that Loop::Step drives.
#include <chrono>

namespace engine {

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since some fixed start.
    virtual double Now() const = 0;
    // Called by Loop::Step with the frame's length (ManualClock advances).
    virtual void OnStep(double /*dt*/) {}
    // Waits `seconds` of this clock's time (real sleep or a jump).
    virtual void SleepFor(double seconds) = 0;
};

class SteadyClock final : public Clock {
public:
    SteadyClock() : start_(std::chrono::steady_clock::now()) {}
    double Now() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
    void SleepFor(double seconds) override;

private:
    std::chrono::steady_clock::time_point start_;
};

class ManualClock final : public Clock {
public:
    explicit ManualClock(double start = 0.0, bool followSteps = true)
        : now_(start), followSteps_(followSteps) {}
    double Now() const override { return now_; }
    void OnStep(double dt) override {
        if (followSteps_) now_ += dt;
    }
    void SleepFor(double seconds) override { now_ += seconds; }
    void Advance(double seconds) { now_ += seconds; }
    void Set(double now) { now_ = now; }

private:
    double now_;
    bool followSteps_;
};

}  // namespace engine
