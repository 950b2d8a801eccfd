#pragma once
// Developer conveniences: rich-text colour tags, minute:second texts, a
// folder opened in the desktop's file browser, a first-match look-up and an
// in-place quicksort by three-way comparison.
#include <compare>
#include <concepts>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/math/Color.h"

class DeveloperExtension {
public:
    // "<color=#RRGGBB>str</color>", alpha dropped.
    static std::string SetColor(std::string_view str, const engine::Color& c);
    // "RRGGBB", upper case, without "#".
    static std::string ToHtml(const engine::Color& c);
    // "01:05", "10:00", "60:00": minutes get a leading zero below ten and are not capped.
    static std::string GetFormatTime(int seconds);

    // An existing folder is handed to the desktop opener as one argument; no
    // shell ever sees the path. A missing one logs "No Directory: " + path.
    static void OpenDirectory(const std::string& path);
    // What OpenDirectory hands the folder to (its absolute path). The default
    // starts "xdg-open" from PATH without a shell, or only logs when there
    // is none. Null restores the default.
    using Opener = std::function<void(const std::string& folder)>;
    static void SetOpener(Opener opener);

    template <class T, class Pred>
    static T Get(const std::vector<T>& list, Pred&& predicate) {
        for (const T& item : list)
            if (predicate(item)) return item;
        return T{};
    }

    // Three-way comparison as -1, 0, 1; a type with its own CompareTo answers for itself.
    template <class T>
    static int CompareTo(const T& a, const T& b) {
        if constexpr (requires { { a.CompareTo(b) } -> std::convertible_to<int>; }) {
            return a.CompareTo(b);
        } else {
            const auto c = a <=> b;
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
    }

    // In-place quicksort with the first element of a range as pivot. Only an
    // answer of exactly 1 counts as greater and exactly -1 as less. Not stable.
    template <class T>
    static void Quick(std::span<T> arr) {
        Sort(arr, [](const T& a, const T& b) { return CompareTo(a, b); });
    }
    template <class T>
    static void Quick(std::vector<T>& arr) { Quick(std::span<T>(arr)); }
    // By key; both keys are computed afresh at every comparison.
    template <class T, class KeyFn>
    static void Quick(std::span<T> arr, KeyFn&& key) {
        Sort(arr, [&key](const T& a, const T& b) { return CompareTo(key(a), key(b)); });
    }
    template <class T, class KeyFn>
    static void Quick(std::vector<T>& arr, KeyFn&& key) { Quick(std::span<T>(arr), std::forward<KeyFn>(key)); }

private:
    template <class T, class Cmp>
    static void Sort(std::span<T> a, const Cmp& cmp) {
        if (a.empty()) return;
        SortRange(a, 0, static_cast<long long>(a.size()) - 1, cmp);
    }
    template <class T, class Cmp>
    static void SortRange(std::span<T> a, long long low, long long high, const Cmp& cmp) {
        // The ranges are disjoint, so recursing into the smaller side and
        // looping on the larger keeps the stack shallow on sorted input.
        while (low < high) {
            const long long m = Partition(a, low, high, cmp);
            if (m - low < high - m) {
                SortRange(a, low, m - 1, cmp);
                low = m + 1;
            } else {
                SortRange(a, m + 1, high, cmp);
                high = m - 1;
            }
        }
    }
    template <class T, class Cmp>
    static long long Partition(std::span<T> a, long long low, long long high, const Cmp& cmp) {
        const T pivot = a[static_cast<std::size_t>(low)];
        long long i = low, j = high;
        auto at = [&](long long k) -> T& { return a[static_cast<std::size_t>(k)]; };
        while (i < j) {
            while (i < j && cmp(at(j), pivot) == 1) --j;
            if (i < j) {
                at(i) = at(j);
                at(j) = pivot;
                ++i;
            }
            while (i < j && cmp(at(i), pivot) == -1) ++i;
            if (i < j) {
                at(j) = at(i);
                at(i) = pivot;
                --j;
            }
        }
        return i;
    }
};
