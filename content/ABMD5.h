#pragma once
// The packaged MD5 list: every content file shipped inside the application.
#include <vector>

#include "content/ABMD5Base.h"
#include "foundation/Reflection.h"

struct ABMD5 {
    std::vector<ABMD5Base> ABMD5List;
    GS_RECORD(ABMD5, "ABMD5", ABMD5List)
};
