#pragma once
// A school's content as an older resource list named it. Declared only.
#include <string>
#include <vector>

struct SchoolRes {
    std::string schoolName;
    std::string schoolId;
    std::string limitPoint;
    std::vector<std::string> ABNames;
};
