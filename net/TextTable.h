#pragma once
// An ordered text -> text table (headers, parameters): names keep the order
// they were first set in; setting a present name replaces its value.
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TextTable {
public:
    using Entry = std::pair<std::string, std::string>;

    TextTable() = default;
    TextTable(std::initializer_list<Entry> entries) {
        for (const auto& [k, v] : entries) Set(k, v);
    }

    void Set(const std::string& name, std::string value) {
        for (auto& e : entries_)
            if (e.first == name) {
                e.second = std::move(value);
                return;
            }
        entries_.emplace_back(name, std::move(value));
    }
    std::optional<std::string> Get(const std::string& name) const {
        for (const auto& e : entries_)
            if (e.first == name) return e.second;
        return std::nullopt;
    }
    bool Has(const std::string& name) const { return Get(name).has_value(); }
    bool Remove(const std::string& name) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->first == name) {
                entries_.erase(it);
                return true;
            }
        return false;
    }
    std::size_t Count() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    const std::vector<Entry>& Entries() const { return entries_; }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    // {"name":"value",...} in order, optionally leaving one name's value out.
    std::string ToJson(const std::string& without = {}) const;

private:
    std::vector<Entry> entries_;
};
