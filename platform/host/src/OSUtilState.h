// The state that an OSUtil shares with the handles it gives out.
#pragma once
#include "hostsim/OSUtil.h"

#include <atomic>

namespace hostsim {

struct OSUtil::State {
    std::atomic<KDUint64> jobId{0};
    std::atomic<int> liveHandles{0};
    ScriptBook script;
};

} // namespace hostsim
