#pragma once
// The one queue through which other threads hand work to the main thread.
// The frame loop drains it once per frame; work posted while draining runs
// on the next frame.
#include <functional>

namespace engine {

class MainThread {
public:
    using Action = std::function<void()>;

    // Any thread. The action runs on the main thread at the next drain.
    static void Post(Action action);

    // Marks the calling thread as the main thread (the loop does this).
    static void BindToCurrentThread();
    static bool IsMainThread();

    // Main thread: runs every action queued before this call; a throwing
    // action is logged and the others still run. Returns how many ran.
    static int Drain();

    // Number of queued actions (any thread).
    static int Pending();

    // Drops every queued action without running it; returns how many. The
    // loop does this when it is destroyed, so no action outlives its world.
    static int Clear();
};

}  // namespace engine
