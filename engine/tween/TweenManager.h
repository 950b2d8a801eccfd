#pragma once
// Per-loop list of running tweens (Loop::Service<TweenManager>()); advances
// them after the frame's Updates.
#include <memory>
#include <vector>

namespace engine {

class Loop;
class Tween;

class TweenManager {
public:
    explicit TweenManager(Loop& loop);
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    Loop& GetLoop() const { return loop_; }
    void Add(std::shared_ptr<Tween> tween);
    void Remove(const Tween* tween);
    std::vector<std::shared_ptr<Tween>>& All() { return tweens_; }
    void Update();

private:
    Loop& loop_;
    int hook_ = 0;
    std::vector<std::shared_ptr<Tween>> tweens_;
};

}  // namespace engine
