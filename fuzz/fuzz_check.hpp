// Fuzz target support: the check that ends a run when a property of the code under test fails.
#pragma once

#include <cstdlib>

namespace pxu_fuzz {

// Aborts when ok is false, which the fuzzer reports as a crash and keeps the input for.
inline void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

} // namespace pxu_fuzz
