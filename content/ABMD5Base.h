#pragma once
// One packaged content file: its name relative to the packaged data folder,
// its MD5 (32 lower-case hex digits) and its size in kilobytes.
#include <string>

#include "foundation/Reflection.h"

struct ABMD5Base {
    std::string Name;
    std::string Md5;
    float Size = 0.0f;
    GS_RECORD(ABMD5Base, "ABMD5Base", Name, Md5, Size)
};
