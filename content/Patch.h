#pragma once
// One file of a patch or resource list: where it comes from, which platforms
// want it, and its MD5 and size (kilobytes).
#include <string>

#include "foundation/Reflection.h"

struct Patch {
    std::string Name;
    std::string Url;
    std::string Platform;
    std::string Md5;
    float Size = 0.0f;
    GS_RECORD(Patch, "Patch", Name, Url, Platform, Md5, Size)
};
