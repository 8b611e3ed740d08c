// The libFuzzer set-up of the targets whose code logs: log lines go to the in-memory capture
// only (no log file), which each target empties after every input.
#include <string>

#include "kd/EvDebug.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    kdlog::SetLogFile(std::string());
    return 0;
}
