/*
 * Prints the failed condition and the input's length to stderr, then aborts.
 */
#include "tests/fuzz/FuzzInput.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

void Fail(const char* what, std::string_view input) {
    std::fprintf(stderr, "fuzz check failed: %s (input of %zu bytes)\n", what, input.size());
    std::abort();
}

}  // namespace fuzz
