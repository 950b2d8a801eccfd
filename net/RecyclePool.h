#pragma once
// A small free list for records that are filled, sent and handed back.
// Main thread only. T provides OnRecycled() and a bool IsRecycled.
#include <memory>
#include <vector>

template <class T>
class RecyclePool {
public:
    static T* Allocate() {
        auto& free = Free();
        T* item;
        if (free.empty()) {
            All().push_back(std::make_unique<T>());
            item = All().back().get();
        } else {
            item = free.back();
            free.pop_back();
        }
        item->IsRecycled = false;
        return item;
    }
    static void Recycle(T* item) {
        if (!item || item->IsRecycled) return;
        item->OnRecycled();
        item->IsRecycled = true;
        Free().push_back(item);
    }
    // Records made so far (in use or free).
    static std::size_t Created() { return All().size(); }
    static std::size_t FreeCount() { return Free().size(); }

private:
    static std::vector<std::unique_ptr<T>>& All() {
        static std::vector<std::unique_ptr<T>> all;
        return all;
    }
    static std::vector<T*>& Free() {
        static std::vector<T*> free;
        return free;
    }
};
