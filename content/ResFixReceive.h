#pragma once
// The resource service's list for one school and software version.
#include <vector>

#include <nlohmann/json.hpp>

#include "content/ResFixReceiveData.h"

struct ResFixReceive {
    std::vector<ResFixReceiveData> ServerList;

    // Appends one entry per element of the array `result`, in order. Throws
    // (leaving the list as it was) when `result` is not an array or an
    // element cannot be read.
    void Init(const nlohmann::json& result);
};
