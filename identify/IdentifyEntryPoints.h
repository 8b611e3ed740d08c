// The identification entry points the host calls before any snapshot work: the plug-in's
// interface version, whether a device can be handled, and which NetApp file server, volume
// and LUN lie behind each device of a job.
#pragma once
#include "host/KDSOHost.h"

#include <cstdint>

#define KDSO_EXPORT extern "C" __attribute__((visibility("default")))

// Writes the interface version 1.1.0 (a null pointer is skipped).
KDSO_EXPORT void kdso_version(std::int16_t *major, std::int16_t *minor, std::int16_t *revision);

// 0 when device (of device type 2) lies on a NetApp file server, 2 when it does not; 1 for
// any other device type, without looking at the device. The last two arguments are not read.
KDSO_EXPORT int kdso_isSupported(const char *device, int deviceType, KDSO::KDOSUtil *util,
                                 void *reserved, std::int16_t reservedFlag);

// Identifies each item's source device from the INQUIRY data the host read, in item order,
// stopping at the first that fails: sets its LUN path, volume and file-server name and hands
// the host the file server for its array-management entry (registering a vserver that is not
// yet known). Items keep state 2. Result 0 all identified, 2 some, 1 none or no work buffer.
KDSO_EXPORT int kdso_processVPDInfo(KDSO::SnapInfo **items, std::int16_t count,
                                    KDSO::KDOSUtil *util);

#undef KDSO_EXPORT
