#include "host/EntryFrame.h"

#include "kd/EvDebug.h"

const char *const kAllocFailedText = "Error: Unable to allocate memory.";
const char *const kAllocFailedTextNoBlank = "Error:Unable to allocate memory.";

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
