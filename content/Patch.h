#pragma once
// One pending download: what to fetch, from where, and what it must hash to.
// Shared by the live content updater and the start-up patcher.
#include <string>

struct Patch {
    std::string Name;      // file name in the download folder
    std::string Url;
    std::string Platform;  // not set by the live updater
    std::string Md5;       // expected MD5, 32 hex digits
    float Size = 0.0f;     // bytes
};
