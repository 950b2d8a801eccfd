/*
 * Ties a school's identifying strings to its patch sets.
 */
#pragma once
// The patches of one school.
#include <string>
#include <vector>

#include "content/SchoolPathces.h"
#include "foundation/Reflection.h"

struct SchoolPathcesList {
    std::string schoolId;
    std::string schoolName;
    std::string limitPoint;
    // The member has the same name as its type, so the leading :: picks the global struct.
    std::vector<::SchoolPathces> SchoolPathces;
    GS_RECORD(SchoolPathcesList, "SchoolPathcesList", schoolId, schoolName, limitPoint, SchoolPathces)
};
