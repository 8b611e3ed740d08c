// The machine's storage side: its initiators and the block devices it sees.
//
// Initiators. The machine's iSCSI node names and FC WWPNs, in the order the host reports
// them (World::hostDevices.initiators; AddHostInitiator).
//
// Devices. A LUN becomes a device of the machine on a bus refresh (RefreshHostDevices) when
// it is online and mapped to an igroup of its vserver that holds one of the machine's
// initiators (names compared without regard to case). Each such LUN gets pathsPerLun SCSI
// disk nodes ("/dev/sdb", "/dev/sdc", ...: the first free names) that share one multipath
// name, "/dev/mapper/3600a0980" followed by the LUN serial in hex (24 digits) as it was when
// the device appeared. A refresh also drops every LUN device whose LUN is gone, offline or
// no longer mapped to the machine; nothing else removes one. With refreshesBeforeVisible set
// to k, a newly mapped LUN appears only on the k+1-th refresh that sees it mapped (for
// callers that wait for new devices). Besides LUN devices, a test may add a foreign disk
// (its own vendor, product and serial) or a device that is not a SCSI disk (a loop device,
// say); those stay until removed.
//
// A LUN device follows its LUN by the LUN's UUID (by its path when it has none), so a
// renamed or moved LUN (within its vserver) or a changed serial shows at once in what the
// device answers; the device's names do not change.
//
// SCSI answers, computed from the world as it is now:
//  - StandardInquiry: the standard INQUIRY data (96 bytes): peripheral type 0 (disk),
//    version 5, response format 2; vendor at 8-15 ("NETAPP  " for a LUN), product at 16-31
//    ("LUN C-Mode      " for a cluster's LUN, "LUN             " for a 7-mode filer's),
//    revision at 32-35, the 12-character serial at 36-47.
//  - VendorInquiry: the array's vendor command reply: bytes 0-3 the end offset T of the
//    valid data (big-endian), 4-7 zero, then descriptors from 8, each [type, 0, length
//    (2 bytes, big-endian, header included)] and its payload: type 0x00 the file-server host
//    name at +4; type 0x10 the LUN path at +4; type 0x11 the volume name at +8 on a 7-mode
//    filer and at +20 on a cluster (the bytes before it hold the volume's id, so that reading
//    at the wrong offset shows). Texts end in NUL. The host name is the vserver's name (the
//    filer's name in 7-mode) unless inquiryNames gives another for that vserver or filer.
//    A device's replyFault distorts the reply for tests of its readers.
// Both fail (false) for a name that is not a device, a device that is not a SCSI disk, and
// a LUN device whose LUN is gone or offline (error text in the last argument).
//
// Knobs of a device for the device tree: openFailures makes the next n opens fail as "not
// ready" (the form with retries gets past them); throwOnOpen makes every open throw. The
// device tree records every command it sends (scsiCommands) and counts its live device and
// interface objects (liveDevices, liveInterfaces) so that tests can prove release.
//
// Every function takes the world lock itself; hold it too while keeping a returned pointer.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sim {

struct World;

enum class InitiatorProtocol { Iscsi, Fc };

struct HostInitiator {
    std::string name; // iSCSI node name or FC WWPN
    InitiatorProtocol protocol = InitiatorProtocol::Iscsi;
};

enum class DeviceKind { Lun, ForeignDisk, NotScsi };

// Ways to distort a LUN device's vendor-command reply (tests of the reply's readers).
enum class ReplyFault {
    None,
    OmitHostName,    // no type 0x00 descriptor
    OmitVolume,      // no type 0x11 descriptor
    UnknownBetween,  // a descriptor of type 0x7f between the host name and the path
    DuplicatePath,   // a second type 0x10 descriptor ("/vol/other/lun") after the first
    NoDescriptors,   // T = 8
    ZeroLength,      // the second descriptor's length is 0
    TotalPastBuffer, // T = 0x7fffffff
    NegativeTotal,   // T = -1
    UnterminatedEnd, // the last descriptor's text fills the rest of 4096 bytes, no NUL
};

struct HostDevice {
    std::string name;          // "/dev/sdb"
    std::string multipathName; // "/dev/mapper/3600a0980..." (LUN devices only)
    DeviceKind kind = DeviceKind::Lun;
    // A LUN device: the LUN's array and vserver (a 7-mode filer's unit for a filer), its
    // UUID, and its path when the device appeared.
    std::string array;
    std::string vserver;
    std::string lunUuid;
    std::string lunPath;
    // A foreign disk: what its INQUIRY answers.
    std::string vendor;
    std::string product;
    std::string serial;
    // Device-tree knobs.
    int openFailures = 0;
    bool throwOnOpen = false;
    ReplyFault replyFault = ReplyFault::None;
};

// One bus refresh as the host was asked for it.
struct BusRefresh {
    std::string hostIdentifier;
    std::vector<std::string> initiators;
    std::vector<std::string> devices;
};

// One command the device tree sent.
struct ScsiCommand {
    std::string device;
    std::vector<std::uint8_t> cdb;
    bool succeeded = false;
};

struct HostDevices {
    std::vector<HostInitiator> initiators;
    std::vector<HostDevice> devices; // in the order they appeared
    int pathsPerLun = 1;
    int refreshesBeforeVisible = 0;
    std::map<std::string, std::string> inquiryNames; // vserver or filer -> reported name
    // Book-keeping.
    std::map<std::string, int> pending; // vserver|LUN -> refreshes that saw it mapped, not shown
    std::vector<BusRefresh> refreshes;
    std::vector<ScsiCommand> scsiCommands;
    int opens = 0; // device-tree open attempts
    int liveDevices = 0;
    int liveInterfaces = 0;
};

// ---- initiators and devices
void AddHostInitiator(World &world, const std::string &name, InitiatorProtocol protocol);
// A foreign SCSI disk (vendor, product and serial as its INQUIRY answers them).
HostDevice &AddForeignDisk(World &world, const std::string &name, const std::string &vendor,
                           const std::string &product, const std::string &serial);
// A device that is not a SCSI disk.
HostDevice &AddNonScsiDevice(World &world, const std::string &name);
// Removes a device by its name (not a multipath name); false when there is none.
bool RemoveHostDevice(World &world, const std::string &name);

// A bus refresh: records it (the host identifier, initiators and devices the caller gave),
// then adds and drops LUN devices as described above. Only the machine's own initiators
// reach LUNs; the given ones are recorded only.
void RefreshHostDevices(World &world, const std::string &hostIdentifier = std::string(),
                        const std::vector<std::string> &initiators = std::vector<std::string>(),
                        const std::vector<std::string> &devices = std::vector<std::string>());

// A device by its node name or its multipath name (the first node of that LUN); null when
// none.
HostDevice *FindHostDevice(World &world, const std::string &name);

// The names the host lists for a vendor (compared without regard to case; "NetApp" lists LUN
// devices): one multipath name per LUN when multipath is true, otherwise every node name.
// Devices that are not SCSI disks are never listed.
std::vector<std::string> ListHostDevices(World &world, const std::string &vendor,
                                         bool multipath = true);

// The machine's LUN devices of one LUN (by vserver or filer name and LUN path as it is now).
std::vector<std::string> HostDevicesOfLun(World &world, const std::string &system,
                                          const std::string &lunPath);

// ---- SCSI answers (see above)
bool StandardInquiry(World &world, const std::string &device, std::vector<std::uint8_t> &data,
                     std::string &error);
bool VendorInquiry(World &world, const std::string &device, std::vector<std::uint8_t> &data,
                   std::string &error);

} // namespace sim
