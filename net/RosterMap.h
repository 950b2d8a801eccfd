#pragma once
// Device id -> roster record, iterated in the order the ids were added (the
// roster order the removal list and the map rely on). Owns its records;
// others hold a record only for the length of a call.
#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/StudentPageInfo.h"

class RosterMap {
public:
    bool ContainsKey(const std::string& id) const { return records_.count(id) != 0; }
    // Null when absent.
    StudentPageInfo* Find(const std::string& id) const {
        auto it = records_.find(id);
        return it == records_.end() ? nullptr : it->second.get();
    }
    // False (nothing changed) when the id is present already.
    bool Add(const std::string& id, std::unique_ptr<StudentPageInfo> record) {
        if (ContainsKey(id)) return false;
        order_.push_back(id);
        records_.emplace(id, std::move(record));
        return true;
    }
    bool Remove(const std::string& id) {
        if (records_.erase(id) == 0) return false;
        order_.erase(std::find(order_.begin(), order_.end(), id));
        return true;
    }
    void Clear() {
        records_.clear();
        order_.clear();
    }
    std::size_t Count() const { return order_.size(); }
    // Ids in roster order.
    const std::vector<std::string>& Keys() const { return order_; }

private:
    std::unordered_map<std::string, std::unique_ptr<StudentPageInfo>> records_;
    std::vector<std::string> order_;
};
