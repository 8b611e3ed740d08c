// The pieces every entry point is built from: the work buffer it allocates at its start, the
// result code it returns, and the frame of the entry points that are handed the job's items.
#pragma once
#include "host/HostBuffer.h"
#include "host/KDSOHost.h"
#include "kd/KdTypes.h"

#include <cstdint>

// Result codes of the entry points.
constexpr int kResultAllSucceeded = 0;
constexpr int kResultNoneSucceeded = 1; // also: the call could not start
constexpr int kResultSomeSucceeded = 2;

// The texts logged when the work buffer cannot be allocated: with a blank for device
// identification and preparation, without one for the mount, unmount, mapped-test and revert
// entry points.
extern const char *const kAllocFailedText;
extern const char *const kAllocFailedTextNoBlank;

// 0 when every one of count items succeeded, 1 when none did (or count is 0 or less),
// 2 when some did.
int ComputeResultCode(int succeeded, int count);

// Allocates the entry point's work buffer (HostBuffer::kWorkSize bytes). On failure logs
// failureText at level -1 under tag and jobId, unless failureText is null, and returns false.
bool AllocateWorkBuffer(HostBuffer &buffer, const char *tag, KDUint64 jobId,
                        const char *failureText);

// The work of an entry point that is handed the job's items and the job's utility object.
typedef int (*ItemsCall)(KDSO::SnapInfo **items, std::int16_t count, KDSO::KDOSUtil *util,
                         KDUint64 jobId);

// Runs an entry point's work. Without a utility object logs "Snap Util object is null" at
// level -1 under tag; when the work throws (the call's caches or locks cannot be made) logs
// setUpFailure at level -1 under tag and the job id. Both give kResultNoneSucceeded; else the
// work's result.
int RunItemsCall(ItemsCall work, KDSO::SnapInfo **items, std::int16_t count, KDSO::KDOSUtil *util,
                 const char *tag, const char *setUpFailure);
