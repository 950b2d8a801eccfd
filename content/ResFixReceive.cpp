/*
 * Reads every element into a local vector first, so an exception from a bad one leaves ServerList
 * untouched; repeated calls add to earlier entries.
 */
#include "content/ResFixReceive.h"

#include <stdexcept>

void ResFixReceive::Init(const nlohmann::json& result) {
    if (!result.is_array()) throw std::runtime_error("resource list is not an array");
    std::vector<ResFixReceiveData> read;
    read.reserve(result.size());
    for (const auto& element : result) {
        ResFixReceiveData data;
        data.Init(element);
        read.push_back(std::move(data));
    }
    ServerList.insert(ServerList.end(), read.begin(), read.end());
}
