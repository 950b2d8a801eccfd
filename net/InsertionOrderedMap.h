/*
 * Stores key and value pairs in one vector, so iteration order is simply the order of insertion.
 * Look-up, the at and operator[] accessors and erase by key all go through find, a scan that
 * compares keys with ==. Uniqueness of keys rests on operator[] searching before it appends.
 */
#pragma once
// A small map iterated in the order its keys were first added; assigning to
// a present key keeps its place. Linear look-ups: meant for tens of entries.
#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <utility>
#include <vector>

template <class K, class V>
class InsertionOrderedMap {
public:
    using value_type = std::pair<K, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    // The pair's key is not const here; changing it through an iterator could create a duplicate.
    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }

    iterator find(const K& key) {
        return std::find_if(items_.begin(), items_.end(), [&](const value_type& e) { return e.first == key; });
    }
    const_iterator find(const K& key) const {
        return std::find_if(items_.begin(), items_.end(), [&](const value_type& e) { return e.first == key; });
    }
    std::size_t count(const K& key) const { return find(key) == end() ? 0 : 1; }
    bool contains(const K& key) const { return find(key) != end(); }

    V& operator[](const K& key) {
        auto it = find(key);
        if (it != end()) return it->second;
        // An absent key is added with a default value, even when the caller only meant to read.
        // The append may reallocate, which invalidates references and iterators obtained earlier.
        items_.emplace_back(key, V{});
        return items_.back().second;
    }
    V& at(const K& key) {
        auto it = find(key);
        if (it == end()) throw std::out_of_range("InsertionOrderedMap::at");
        return it->second;
    }
    const V& at(const K& key) const {
        auto it = find(key);
        if (it == end()) throw std::out_of_range("InsertionOrderedMap::at");
        return it->second;
    }

    iterator erase(iterator it) { return items_.erase(it); }
    std::size_t erase(const K& key) {
        auto it = find(key);
        if (it == end()) return 0;
        // Later entries shift down one place, so their order holds but iterators from here on
        // become invalid.
        items_.erase(it);
        return 1;
    }
    void clear() { items_.clear(); }
    bool empty() const { return items_.empty(); }
    std::size_t size() const { return items_.size(); }

private:
    std::vector<value_type> items_;
};
