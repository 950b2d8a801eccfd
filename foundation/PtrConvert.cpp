/*
 * Allocates and frees C-heap blocks addressed as integers.
 */
#include "foundation/PtrConvert.h"

#include <cstdlib>
#include <new>

namespace qorvi::Util {

PtrConvert::IntPtr PtrConvert::AllocHGlobal(std::size_t bytes) {
    // Requesting at least one byte makes a null result mean failure only.
    void* block = std::calloc(bytes == 0 ? 1 : bytes, 1);
    if (!block) throw std::bad_alloc();
    return reinterpret_cast<IntPtr>(block);
}

void PtrConvert::FreeHGlobal(IntPtr ptr) { std::free(reinterpret_cast<void*>(ptr)); }

}  // namespace qorvi::Util
