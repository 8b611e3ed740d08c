#include <cstdio>
#include <cstdlib>

#include "json/kdjson_model.h"

namespace kdjson {

void assertion(const char *file, int line, const char *expression, bool result) {
    if (result)
        return;
    std::fprintf(stderr, "[KDJSON] expression '%s' failed at %s:%d -> \n", expression, file, line);
    std::fflush(stderr);
    // A broken precondition is a programming error: end the process in every build type.
    std::abort();
}

} // namespace kdjson
