#pragma once
// The entry every fuzz target defines; libFuzzer calls it, and so does the
// corpus runner of the normal build (CorpusMain.cpp).
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A broken expectation: abort, so both libFuzzer and the corpus test fail loudly.
[[noreturn]] void Fail(const char* what, std::string_view input);

}  // namespace fuzz

#define FUZZ_CHECK(cond, input) \
    do {                        \
        if (!(cond)) ::fuzz::Fail(#cond, input); \
    } while (0)
