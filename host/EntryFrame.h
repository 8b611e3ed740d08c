// The pieces every entry point is built from: the work buffer it allocates at its start and
// the result code it returns.
#pragma once
#include "host/HostBuffer.h"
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
