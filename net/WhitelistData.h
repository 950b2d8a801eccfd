#pragma once
// The phone-screen whitelist file. Its school list is read but not used; it
// is not the map builder's dashed-line table (Robot::JxlistItem).
#include <cstdint>
#include <vector>

#include "foundation/Reflection.h"
#include "net/InUse.h"
#include "net/WhitelistItem.h"

struct JxlistItem {
    std::int64_t jxId = 0;
    std::int64_t coachId = 0;
    GS_RECORD(JxlistItem, "JxlistItem", jxId, coachId)
};

struct WhitelistData {
    std::vector<WhitelistItem> Whitelist;
    std::vector<JxlistItem> Jxlist;
    ::InUse InUse;
    GS_RECORD_WITH(WhitelistData, "WhitelistData", GS_FIELD(Whitelist), GS_FIELD(Jxlist), GS_FIELD_AS(InUse, "InUse"))
};
