// The check of a fuzz target's invariants: a failed one aborts with the condition and line,
// which the fuzzer reports as a crash.
#pragma once
#include <cstdio>
#include <cstdlib>

#define REQUIRE(cond)                                                                              \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "invariant failed: %s (line %d)\n", #cond, __LINE__);             \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)
