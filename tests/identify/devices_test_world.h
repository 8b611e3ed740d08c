// The world the device tests run against: LUNs the machine sees as SCSI disks.
//
//   cluster1   cluster, 10.0.0.1, registered as 11
//     svm1     vserver, registered as 12; volume vol1 with LUN /vol/vol1/lun1, mapped to
//              igroup ig1 (the machine's initiator)
//     svm2     vserver, not registered, interface svm2-data 10.0.3.1; volume vol2 with LUN
//              /vol/vol2/lun2 mapped to ig2; its LUNs report the host name "svm2-data"
//   fas1       7-mode filer, 10.0.2.1, registered as 13; volume vol1 with LUN
//              /vol/vol1/lun0, mapped to ig7
//   /dev/sda   the machine's own disk (vendor "ATA")
//   /dev/loop0 a device that is not a SCSI disk
// The machine's initiator is kInitiator; one bus refresh has been made.
#pragma once
#include "LogCapture.h"

#include <string>

namespace devicetest {

extern const char *const kInitiator;

void BuildDeviceWorld();

// The machine's first device node of a LUN (vserver or filer, LUN path); "" when none.
std::string DeviceOf(const std::string &system, const std::string &lunPath);

// Captured log lines whose text contains part.
using kdtest::CountLoggedContaining;

// CDBs sent so far whose operation code is opcode.
int CommandsSent(unsigned char opcode);

} // namespace devicetest
