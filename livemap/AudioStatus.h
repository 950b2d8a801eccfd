#pragma once
// The spoken-prompt state sent to the host: "1" a prompt started, "0" it ended.
#include <string>
#include <utility>

#include "foundation/Reflection.h"

struct AudioStatus {
    std::string status;
    AudioStatus() = default;
    explicit AudioStatus(std::string s) : status(std::move(s)) {}
    GS_RECORD(AudioStatus, "AudioStatus", status)
};
