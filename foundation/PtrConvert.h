#pragma once
// Moves data between our arrays, texts and structures and native memory
// given as pointer-sized addresses (0 = no data), for exchanges with native
// libraries. Blocks it allocates come from the C allocator; the caller owns
// them and gives them back with FreeHGlobal. Reads trust the caller that the
// address holds `length` elements (or one structure, or a terminated text).
//
// A structure's native layout is NativeLayout<T>: trivially copyable types
// use their own bytes; specialise it for a type that owns sub-blocks (texts,
// arrays) and give Release to free what a stored copy owns.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace qorvi::Util {

template <class T>
struct NativeLayout {
    static_assert(std::is_trivially_copyable_v<T>, "specialise NativeLayout<T> for this type");
    static constexpr std::size_t Size = sizeof(T);
    static T Read(const void* from) {
        T value;
        std::memcpy(&value, from, sizeof(T));
        return value;
    }
    static void Write(const T& value, void* to) { std::memcpy(to, &value, sizeof(T)); }
    // Frees the sub-blocks owned by the copy stored at `at` (none here).
    static void Release(void* /*at*/) {}
};

class PtrConvert {
public:
    using IntPtr = std::intptr_t;
    template <class T>
    using ConvertDelegate = std::function<T(IntPtr)>;

    // ptr + offset bytes, wrapping in the pointer's width.
    static IntPtr Add(IntPtr ptr, std::intptr_t offset) {
        return static_cast<IntPtr>(static_cast<std::uintptr_t>(ptr) + static_cast<std::uintptr_t>(offset));
    }

    // None when length is 0 or ptr is 0; a negative length raises std::length_error.
    static std::optional<std::vector<std::int32_t>> ConvertIntArr(IntPtr ptr, int length) { return Copy<std::int32_t>(ptr, length); }
    static std::optional<std::vector<float>> ConvertFloatArr(IntPtr ptr, int length) { return Copy<float>(ptr, length); }
    static std::optional<std::vector<std::uint8_t>> ConvertByteArr(IntPtr ptr, int length) { return Copy<std::uint8_t>(ptr, length); }
    static std::optional<std::vector<std::int16_t>> ConvertShortArr(IntPtr ptr, int length) { return Copy<std::int16_t>(ptr, length); }
    // The zero-terminated UTF-8 text at ptr; none for 0.
    static std::optional<std::string> ConvertString(IntPtr ptr) {
        if (ptr == 0) return std::nullopt;
        return std::string(reinterpret_cast<const char*>(ptr));
    }

    template <class T>
    static std::optional<T> PtrToStructure(IntPtr ptr) {
        if (ptr == 0) return std::nullopt;
        return NativeLayout<T>::Read(reinterpret_cast<const void*>(ptr));
    }
    // With fDeleteOld the sub-blocks of the structure stored there are freed first.
    template <class T>
    static void StructureToPtr(const T& obj, IntPtr ptr, bool fDeleteOld) {
        if (ptr == 0) throw std::invalid_argument("PtrConvert.StructureToPtr: no address");
        if (fDeleteOld) NativeLayout<T>::Release(reinterpret_cast<void*>(ptr));
        NativeLayout<T>::Write(obj, reinterpret_cast<void*>(ptr));
    }
    // Element i goes to ptr + i * native size of T.
    template <class T>
    static void StructureToPtr(std::span<const T> objArr, IntPtr ptr, bool fDeleteOld) {
        for (std::size_t i = 0; i < objArr.size(); ++i)
            StructureToPtr(objArr[i], Add(ptr, static_cast<std::intptr_t>(i * NativeLayout<T>::Size)), fDeleteOld);
    }

    template <class T>
    static void StructureToPtr(const std::vector<T>& objArr, IntPtr ptr, bool fDeleteOld) {
        StructureToPtr<T>(std::span<const T>(objArr), ptr, fDeleteOld);
    }

    // Element i is callBack(ptr + i * size of T2), or without a callback the
    // structure T1 at ptr + i * size of T1. None when length is 0 or ptr is 0.
    template <class T1, class T2 = T1>
    static std::optional<std::vector<T1>> ConvertGenericArr(IntPtr ptr, int length,
                                                            const ConvertDelegate<T1>& callBack = nullptr) {
        if (length == 0 || ptr == 0) return std::nullopt;
        if (length < 0) throw std::length_error("PtrConvert: negative array length " + std::to_string(length));
        std::vector<T1> out;
        out.reserve(static_cast<std::size_t>(length));
        for (int i = 0; i < length; ++i) {
            if (callBack) out.push_back(callBack(Add(ptr, static_cast<std::intptr_t>(i * SizeOf<T2>()))));
            else out.push_back(*PtrToStructure<T1>(Add(ptr, static_cast<std::intptr_t>(i * SizeOf<T1>()))));
        }
        return out;
    }

    // One new block holding the elements in T's native layout. The block is
    // fresh, so there is nothing old in it to free whatever fDeleteOld says.
    template <class T>
    static IntPtr UnConvertArr(std::span<const T> arr, bool fDeleteOld) {
        (void)fDeleteOld;
        IntPtr block = AllocHGlobal(Bytes(arr.size(), NativeLayout<T>::Size));
        StructureToPtr<T>(arr, block, false);
        return block;
    }
    template <class T>
    static IntPtr UnConvertArr(const std::vector<T>& arr, bool fDeleteOld) {
        return UnConvertArr<T>(std::span<const T>(arr), fDeleteOld);
    }

    // A native table of pointers, one per inner array (0 for a missing one),
    // each to a new block as UnConvertArr makes. The caller frees the inner
    // blocks and the table.
    template <class T>
    static IntPtr UnConvertArrArr(const std::vector<std::optional<std::vector<T>>>& arr, bool fDeleteOld) {
        std::vector<IntPtr> entries(arr.size(), 0);
        for (std::size_t i = 0; i < arr.size(); ++i)
            if (arr[i]) entries[i] = UnConvertArr<T>(std::span<const T>(*arr[i]), fDeleteOld);
        IntPtr table = AllocHGlobal(Bytes(arr.size(), sizeof(IntPtr)));
        if (!entries.empty()) std::memcpy(reinterpret_cast<void*>(table), entries.data(), entries.size() * sizeof(IntPtr));
        return table;
    }

    template <class T>
    static constexpr std::size_t SizeOf() { return NativeLayout<T>::Size; }

    // A zero-filled block of `bytes` (at least one byte is allocated).
    static IntPtr AllocHGlobal(std::size_t bytes);
    static void FreeHGlobal(IntPtr ptr);

private:
    template <class T>
    static std::optional<std::vector<T>> Copy(IntPtr ptr, int length) {
        if (length == 0 || ptr == 0) return std::nullopt;
        if (length < 0) throw std::length_error("PtrConvert: negative array length " + std::to_string(length));
        std::vector<T> out(static_cast<std::size_t>(length));
        std::memcpy(out.data(), reinterpret_cast<const void*>(ptr), out.size() * sizeof(T));
        return out;
    }
    static std::size_t Bytes(std::size_t count, std::size_t size) {
        if (size != 0 && count > SIZE_MAX / size) throw std::length_error("PtrConvert: block size overflows");
        return count * size;
    }
};

}  // namespace qorvi::Util
