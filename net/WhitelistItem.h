#pragma once
// A coach id that may take the whitelist's in-use identity.
#include <cstdint>

#include "foundation/Reflection.h"

struct WhitelistItem {
    std::int64_t whitIid = 0;
    GS_RECORD(WhitelistItem, "WhitelistItem", whitIid)
};
