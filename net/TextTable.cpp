/*
 * Writes the entries as compact JSON in table order; invalid UTF-8 is replaced, because dump would
 * otherwise throw on it.
 */
#include "net/TextTable.h"

#include <nlohmann/json.hpp>

std::string TextTable::ToJson(const std::string& without) const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (const auto& [k, v] : entries_) {
        if (!without.empty() && k == without) continue;
        j[k] = v;
    }
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
