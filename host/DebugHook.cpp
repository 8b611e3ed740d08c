/*
 * Blocks the calling thread in a check-and-sleep loop, without a timeout, until a named file is
 * gone.
 */
#include "host/DebugHook.h"

#include "kd/EvDebug.h"
#include "kd/KdSleep.h"
#include "kd/KdUtil.h"

#include <string>

namespace {
constexpr unsigned int kPollMs = 3;
}

void DebugWaitFor(const char *name) {
    if (!name)
        return;
    const std::string path = std::string("/tmp/") + name;
    bool announced = false;
    // The file is checked before the first sleep, so without it nothing is logged or delayed.
    while (KD_FileExistsTrusted(path.c_str())) {
        if (!announced) {
            EvDebug log;
            log.debug("file '%s' is present, sleeping in order to debug, remove this file to "
                      "proceed",
                      path.c_str());
            announced = true;
        }
        UXSLEEP_InTeRnAl(kPollMs);
    }
}
