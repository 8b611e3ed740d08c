/*
 * Turns a failed buffer allocation, a null utility object or an exception from the work into a log
 * line and a plain return value, and success counts into result codes.
 */
#include "host/EntryFrame.h"

#include "kd/EvDebug.h"

const char *const kAllocFailedText = "Error: Unable to allocate memory.";
const char *const kAllocFailedTextNoBlank = "Error:Unable to allocate memory.";

// With count 3, succeeded 0 gives 1, 2 gives 2 and 3 gives 0.
int ComputeResultCode(int succeeded, int count) {
    if (succeeded <= 0 || count <= 0)
        return kResultNoneSucceeded;
    return succeeded < count ? kResultSomeSucceeded : kResultAllSucceeded;
}

bool AllocateWorkBuffer(HostBuffer &buffer, const char *tag, KDUint64 jobId,
                        const char *failureText) {
    if (buffer.Allocate(HostBuffer::kWorkSize))
        return true;
    if (failureText) {
        EvDebug log;
        log.DebugJob(-1, tag, jobId, "%s", failureText);
    }
    return false;
}

int RunItemsCall(ItemsCall work, KDSO::SnapInfo **items, std::int16_t count, KDSO::KDOSUtil *util,
                 const char *tag, const char *setUpFailure) {
    // This check comes first because the job id is read from util, so its log line carries none.
    if (!util) {
        EvDebug().DebugLvl(tag, -1, "%s", "Snap Util object is null");
        return kResultNoneSucceeded;
    }
    const KDUint64 jobId = util->getJobId();
    try {
        return work(items, count, util, jobId);
    } catch (...) {
        EvDebug().DebugJob(-1, tag, jobId, "%s", setUpFailure);
        return kResultNoneSucceeded;
    }
}
