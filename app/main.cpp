// groundscreen: the big screen's executable. Until the live map exists it
// runs the empty engine loop for a few seconds.
#include <chrono>
#include <cstdio>
#include <thread>

#include "engine/app/Log.h"

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    engine::Log::Info("groundscreen: no live map yet, running an empty loop for 2 seconds");
    std::this_thread::sleep_for(std::chrono::seconds(2));
    engine::Log::Info("groundscreen: done");
    return 0;
}
