/*
 * Models the block devices a machine sees and the SCSI inquiry replies they give. A refresh
 * compares the machine's initiators with the igroups LUNs are mapped to, drops devices whose LUN
 * is out of reach and adds devices for newly mapped ones. A device stores only the names and
 * identity of its LUN; FindLunOf looks the LUN up again each time, so replies follow the array's
 * present state. Inquiries go through AnswerUnderLock, which finds the device and its LUN before
 * the reply is built. Devices, pending counts and initiators live in the world and are used under
 * its lock.
 */
#include "sim/HostDevices.h"

#include "sim/Find.h"
#include "sim/World.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>

namespace sim {

namespace {

// ---- names and look-ups ------------------------------------------------------------------

// Initiator names as igroups and hosts write them differ in case and in the colons of a WWPN.
std::string InitiatorKey(const std::string &name) {
    // Both sides of a comparison go through this, so 21:00:00:E0 and 210000e0 give the same key.
    // An iSCSI name loses its colons too, which does not matter as keys are only compared with
    // keys.
    std::string key;
    for (unsigned char c : name)
        if (c != ':')
            key += static_cast<char>(std::tolower(c));
    return key;
}

bool HoldsMachineInitiator(const Igroup &igroup, const std::set<std::string> &machine) {
    return std::any_of(igroup.initiators.begin(), igroup.initiators.end(),
                       [&](const std::string &name) { return machine.count(InitiatorKey(name)); });
}

bool MappedToMachine(Vserver &vserver, const Lun &lun, const std::set<std::string> &machine) {
    for (const LunMapping &mapping : lun.mappings) {
        // Igroups are looked up in the LUN's own vserver; a mapping to one that does not exist
        // there counts as no mapping.
        const Igroup *igroup = FindIgroup(vserver, mapping.igroup);
        if (igroup && HoldsMachineInitiator(*igroup, machine))
            return true;
    }
    return false;
}

std::set<std::string> MachineInitiators(const World &world) {
    std::set<std::string> keys;
    for (const HostInitiator &initiator : world.hostDevices.initiators)
        keys.insert(InitiatorKey(initiator.name));
    return keys;
}

// Where a LUN device's LUN lives now.
struct LunPlace {
    // FindLunOf fills all four pointers or none, so testing lun is enough. They lead into the
    // world's vectors and hold only while those are unchanged.
    Array *array = nullptr;
    Vserver *vserver = nullptr;
    Volume *volume = nullptr;
    Lun *lun = nullptr;
};

Vserver *VserverOf(Array &array, const std::string &name) {
    for (Vserver &vserver : array.vservers)
        if (SameName(vserver.name, name))
            return &vserver;
    return nullptr;
}

// The same LUN: by its UUID, or by its path when it has none.
bool SameLun(const HostDevice &device, const Lun &lun) {
    // A LUN with a UUID is never matched by path, so a LUN recreated under the old path with a new
    // UUID does not take over the old device.
    return lun.uuid.empty() ? device.lunUuid.empty() && device.lunPath == lun.path
                            : device.lunUuid == lun.uuid;
}

LunPlace FindLunOf(World &world, const HostDevice &device) {
    LunPlace place;
    for (Array &array : world.arrays) {
        if (!SameName(array.name, device.array))
            continue;
        Vserver *vserver = VserverOf(array, device.vserver);
        // The first array with the device's array name settles the search: if the vserver or the
        // LUN is not there, no further array is tried.
        if (!vserver)
            return place;
        for (Volume &volume : vserver->volumes)
            for (Lun &lun : volume.luns)
                if (SameLun(device, lun)) {
                    place = LunPlace{&array, vserver, &volume, &lun};
                    return place;
                }
        return place;
    }
    return place;
}

bool IsLunDevice(const HostDevice &device) {
    return device.kind == DeviceKind::Lun;
}

std::string DiskName(int index) {
    std::string letters;
    // Counts in letters without a zero, hence the n - 1. Index 25 gives sdz; index 26 starts with
    // n = 27, puts down an a, goes on with n = 1 and puts another a before it, giving sdaa.
    for (int n = index + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('a' + (n - 1) % 26));
    return "/dev/sd" + letters;
}

// The first free disk name, from /dev/sdb on (/dev/sda being the machine's own disk).
std::string FreeDiskName(const World &world) {
    // Names are reused: with sdb gone and sdc still present, the next device becomes sdb again.
    for (int index = 1;; ++index) {
        const std::string name = DiskName(index);
        const bool used =
            std::any_of(world.hostDevices.devices.begin(), world.hostDevices.devices.end(),
                        [&](const HostDevice &device) { return device.name == name; });
        if (!used)
            return name;
    }
}

std::string HexOf(const std::string &text) {
    std::string hex;
    char pair[3];
    for (unsigned char c : text) {
        std::snprintf(pair, sizeof pair, "%02x", c);
        hex += pair;
    }
    return hex;
}

bool HasDeviceForLun(const World &world, const Array &array, const Vserver &vserver,
                     const Lun &lun) {
    return std::any_of(world.hostDevices.devices.begin(), world.hostDevices.devices.end(),
                       [&](const HostDevice &device) {
                           return IsLunDevice(device) && SameName(device.array, array.name) &&
                                  SameName(device.vserver, vserver.name) && SameLun(device, lun);
                       });
}

// What the refreshes that saw a LUN mapped are counted under.
std::string PendingKey(const Vserver &vserver, const Lun &lun) {
    return vserver.name + "|" + (lun.uuid.empty() ? lun.path : lun.uuid);
}

void AddLunDevices(World &world, const Array &array, const Vserver &vserver, const Lun &lun) {
    // All paths of one LUN share this multipath name. HexOf writes each byte of the serial as two
    // hex digits, so A1 becomes 4131.
    const std::string multipath = "/dev/mapper/3600a0980" + HexOf(lun.serial);
    // Each path is appended before the next name is sought; otherwise FreeDiskName would give out
    // the same name twice. A pathsPerLun below 1 still gives one path.
    for (int path = 0; path < std::max(1, world.hostDevices.pathsPerLun); ++path) {
        HostDevice device;
        device.name = FreeDiskName(world);
        device.multipathName = multipath;
        device.kind = DeviceKind::Lun;
        device.array = array.name;
        device.vserver = vserver.name;
        device.lunUuid = lun.uuid;
        device.lunPath = lun.path;
        world.hostDevices.devices.push_back(device);
    }
}

void DropUnreachableLunDevices(World &world, const std::set<std::string> &machine) {
    std::vector<HostDevice> &devices = world.hostDevices.devices;
    devices.erase(std::remove_if(devices.begin(), devices.end(),
                                 [&](const HostDevice &device) {
                                     if (!IsLunDevice(device))
                                         return false;
                                     const LunPlace place = FindLunOf(world, device);
                                     // The test for a missing LUN comes first because the pointers
                                     // used after it are null in that case.
                                     return !place.lun || !place.lun->online ||
                                            !MappedToMachine(*place.vserver, *place.lun, machine);
                                 }),
                  devices.end());
}

void AddMappedLunDevices(World &world, const std::set<std::string> &machine) {
    // Holds just the LUNs still waiting after this refresh. Swapping it in at the end forgets the
    // others, so a LUN that one refresh finds unmapped or offline starts counting from zero again.
    std::map<std::string, int> stillPending;
    for (Array &array : world.arrays)
        for (Vserver &vserver : array.vservers)
            for (Volume &volume : vserver.volumes)
                for (Lun &lun : volume.luns) {
                    if (!lun.online || !MappedToMachine(vserver, lun, machine) ||
                        HasDeviceForLun(world, array, vserver, lun))
                        continue;
                    const std::string key = PendingKey(vserver, lun);
                    // With refreshesBeforeVisible at 2, the first and second refresh store 1 and
                    // 2, and the third reaches 3 and adds the devices. At 0 they appear on the
                    // first refresh.
                    const int seen = world.hostDevices.pending[key] + 1;
                    if (seen > world.hostDevices.refreshesBeforeVisible)
                        AddLunDevices(world, array, vserver, lun);
                    else
                        stillPending[key] = seen;
                }
    world.hostDevices.pending.swap(stillPending);
}

// ---- SCSI answers ------------------------------------------------------------------------

void PutText(std::vector<std::uint8_t> &data, std::size_t at, const std::string &text,
             std::size_t width) {
    // Fields have a fixed width: shorter text is filled up with spaces, longer text is cut, and no
    // NUL is added. The caller must have sized data to hold at + width bytes.
    for (std::size_t i = 0; i < width; ++i)
        data[at + i] = static_cast<std::uint8_t>(i < text.size() ? text[i] : ' ');
}

void PutBigEndian32(std::vector<std::uint8_t> &data, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        data[at + i] = static_cast<std::uint8_t>(value >> (8 * (3 - i)));
}

void PutBigEndian16(std::vector<std::uint8_t> &data, std::size_t at, std::uint16_t value) {
    data[at] = static_cast<std::uint8_t>(value >> 8);
    data[at + 1] = static_cast<std::uint8_t>(value);
}

std::string Revision(const OntapVersion &version) {
    // The parts are run together and then brought to four characters: 8.2.1 gives 821 and then
    // 8210, while 9.10.1 gives 9101 as it is.
    std::string text = std::to_string(version.major) + std::to_string(version.minor) +
                       std::to_string(version.micro);
    text.resize(4, '0');
    return text;
}

// The device and, for a LUN device, where its LUN is; false with a text when it cannot
// answer.
bool Answering(World &world, const std::string &name, HostDevice *&device, LunPlace &place,
               std::string &error) {
    // FindHostDevice takes the world's lock again while AnswerUnderLock holds it, so the mutex
    // must let one thread lock it more than once.
    device = FindHostDevice(world, name);
    if (!device) {
        error = "no such device: " + name;
        return false;
    }
    if (device->kind == DeviceKind::NotScsi) {
        error = name + " is not a SCSI device";
        return false;
    }
    // Foreign disks answer from their own fields, so place stays empty for them.
    if (!IsLunDevice(*device))
        return true;
    place = FindLunOf(world, *device);
    if (!place.lun) {
        error = name + ": logical unit not supported (the LUN is gone)";
        return false;
    }
    if (!place.lun->online) {
        error = name + ": logical unit not ready (the LUN is offline)";
        return false;
    }
    return true;
}

// Answers a command to the named device under the world's lock: answer(device, place) once
// Answering lets the device answer.
template <typename Answer>
bool AnswerUnderLock(World &world, const std::string &name, std::string &error, Answer &&answer) {
    Lock lock(WorldMutex());
    HostDevice *device = nullptr;
    LunPlace place;
    // A device that cannot answer ends the command here, with error set and the reply buffer
    // untouched. The references given to answer must not be kept after it returns, as the lock
    // ends with this function.
    return Answering(world, name, device, place, error) && answer(*device, place);
}

// One descriptor: [type, 0, length] and its payload, padded to a multiple of 4 bytes.
std::vector<std::uint8_t> Descriptor(std::uint8_t type, const std::vector<std::uint8_t> &payload) {
    std::vector<std::uint8_t> bytes(4 + payload.size());
    // A payload of 5 bytes makes 9 with the header and is padded to 12. The length stored covers
    // header, payload and padding, so a reader can step by it from one descriptor to the next.
    bytes.resize((bytes.size() + 3) / 4 * 4, 0);
    bytes[0] = type;
    PutBigEndian16(bytes, 2, static_cast<std::uint16_t>(bytes.size()));
    std::copy(payload.begin(), payload.end(), bytes.begin() + 4);
    return bytes;
}

std::vector<std::uint8_t> TextPayload(const std::string &text) {
    std::vector<std::uint8_t> payload(text.begin(), text.end());
    payload.push_back(0);
    return payload;
}

// The volume descriptor's payload: the volume's id, then its name (at +8 of the descriptor
// on a 7-mode filer, at +20 on a cluster).
std::vector<std::uint8_t> VolumePayload(const Volume &volume, bool cluster) {
    std::string id;
    for (char c : volume.uuid)
        if (c != '-')
            id += c;
    // The id is cut, or padded with 0, to a fixed length because the name's offset depends on it:
    // 4 header bytes plus 16 or 4.
    id.resize(cluster ? 16 : 4, '0');
    std::vector<std::uint8_t> payload(id.begin(), id.end());
    const std::vector<std::uint8_t> name = TextPayload(volume.name);
    payload.insert(payload.end(), name.begin(), name.end());
    return payload;
}

std::string ReportedHostName(const World &world, const Array &array, const Vserver &vserver) {
    const std::string own = array.mode == Mode::Cluster ? vserver.name : array.name;
    for (const auto &entry : world.hostDevices.inquiryNames)
        if (SameName(entry.first, own))
            return entry.second;
    return own;
}

std::vector<std::vector<std::uint8_t>> VendorDescriptors(const World &world, const LunPlace &place,
                                                         ReplyFault fault) {
    const bool cluster = place.array->mode == Mode::Cluster;
    std::vector<std::vector<std::uint8_t>> descriptors;
    if (fault != ReplyFault::OmitHostName)
        descriptors.push_back(
            Descriptor(0x00, TextPayload(ReportedHostName(world, *place.array, *place.vserver))));
    if (fault == ReplyFault::UnknownBetween)
        descriptors.push_back(Descriptor(0x7f, TextPayload("unknown-descriptor")));
    // The path descriptor is added under every fault, so a reply has at least one descriptor.
    // ApplyTotalFaults counts on that when it reads bytes 10 and 11.
    descriptors.push_back(Descriptor(0x10, TextPayload(place.lun->path)));
    if (fault == ReplyFault::DuplicatePath)
        descriptors.push_back(Descriptor(0x10, TextPayload("/vol/other/lun")));
    if (fault != ReplyFault::OmitVolume)
        descriptors.push_back(Descriptor(0x11, VolumePayload(*place.volume, cluster)));
    return descriptors;
}

void ApplyTotalFaults(std::vector<std::uint8_t> &data, ReplyFault fault) {
    switch (fault) {
    case ReplyFault::NoDescriptors:
        PutBigEndian32(data, 0, 8);
        break;
    case ReplyFault::TotalPastBuffer:
        PutBigEndian32(data, 0, 0x7fffffffu);
        break;
    case ReplyFault::NegativeTotal:
        // Reads as -1 where the total is taken as a signed 32-bit number.
        PutBigEndian32(data, 0, 0xffffffffu);
        break;
    case ReplyFault::ZeroLength: {
        // The first descriptor starts at 8 and has its length at 10 and 11. A length of 12 puts
        // the second at 20, and its length at 22 and 23 is zeroed. With a single descriptor
        // nothing changes.
        const std::size_t second = 8 + (static_cast<std::size_t>(data[10]) << 8 | data[11]);
        if (second + 4 <= data.size())
            PutBigEndian16(data, second + 2, 0);
        break;
    }
    default:
        break;
    }
}

// The last descriptor grows to the end of the 4096-byte reply, its text without a NUL.
void FillToEndWithoutNul(std::vector<std::uint8_t> &data, std::size_t lastStart) {
    const std::size_t end = 4096;
    // Takes off the NUL and the padding but stops at the 4 header bytes. The rest up to 4096 is
    // then filled with x, so a last descriptor at 48 gets the length 4048.
    while (data.size() > lastStart + 4 && data.back() == 0)
        data.pop_back();
    data.resize(end, 'x');
    PutBigEndian16(data, lastStart + 2, static_cast<std::uint16_t>(end - lastStart));
    PutBigEndian32(data, 0, static_cast<std::uint32_t>(end));
}

} // namespace

// ---- initiators and devices ----------------------------------------------------------------

void AddHostInitiator(World &world, const std::string &name, InitiatorProtocol protocol) {
    Lock lock(WorldMutex());
    world.hostDevices.initiators.push_back(HostInitiator{name, protocol});
}

HostDevice &AddForeignDisk(World &world, const std::string &name, const std::string &vendor,
                           const std::string &product, const std::string &serial) {
    Lock lock(WorldMutex());
    HostDevice device;
    device.name = name;
    device.kind = DeviceKind::ForeignDisk;
    device.vendor = vendor;
    device.product = product;
    device.serial = serial;
    world.hostDevices.devices.push_back(device);
    // The reference leads into the device vector and holds only until a device is added or
    // removed, which a refresh may do.
    return world.hostDevices.devices.back();
}

HostDevice &AddNonScsiDevice(World &world, const std::string &name) {
    Lock lock(WorldMutex());
    HostDevice device;
    device.name = name;
    device.kind = DeviceKind::NotScsi;
    world.hostDevices.devices.push_back(device);
    return world.hostDevices.devices.back();
}

bool RemoveHostDevice(World &world, const std::string &name) {
    Lock lock(WorldMutex());
    std::vector<HostDevice> &devices = world.hostDevices.devices;
    const auto it = std::find_if(devices.begin(), devices.end(),
                                 [&](const HostDevice &device) { return device.name == name; });
    if (it == devices.end())
        return false;
    devices.erase(it);
    return true;
}

void RefreshHostDevices(World &world, const std::string &hostIdentifier,
                        const std::vector<std::string> &initiators,
                        const std::vector<std::string> &devices) {
    Lock lock(WorldMutex());
    // The arguments are recorded as given and do not steer the refresh; which LUNs appear depends
    // on the initiators held in the world.
    world.hostDevices.refreshes.push_back(BusRefresh{hostIdentifier, initiators, devices});
    const std::set<std::string> machine = MachineInitiators(world);
    // Dropping comes first so that the disk names it frees can go to LUNs added in the same
    // refresh.
    DropUnreachableLunDevices(world, machine);
    AddMappedLunDevices(world, machine);
}

HostDevice *FindHostDevice(World &world, const std::string &name) {
    Lock lock(WorldMutex());
    for (HostDevice &device : world.hostDevices.devices)
        if (device.name == name || (!device.multipathName.empty() && device.multipathName == name))
            return &device;
    return nullptr;
}

std::vector<std::string> ListHostDevices(World &world, const std::string &vendor, bool multipath) {
    Lock lock(WorldMutex());
    std::vector<std::string> names;
    for (const HostDevice &device : world.hostDevices.devices) {
        if (device.kind == DeviceKind::NotScsi)
            continue;
        const std::string own = IsLunDevice(device) ? "NetApp" : device.vendor;
        if (!SameName(own, vendor))
            continue;
        // Paths of one LUN share a multipath name, so with multipath set the two paths sdb and sdc
        // come out as one entry. Devices without such a name are listed under their own.
        const std::string name =
            multipath && !device.multipathName.empty() ? device.multipathName : device.name;
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    return names;
}

std::vector<std::string> HostDevicesOfLun(World &world, const std::string &system,
                                          const std::string &lunPath) {
    Lock lock(WorldMutex());
    std::vector<std::string> names;
    for (const HostDevice &device : world.hostDevices.devices) {
        if (!IsLunDevice(device))
            continue;
        const LunPlace place = FindLunOf(world, device);
        // The system may be given as the vserver or the array. Each path gives its own entry, and
        // an offline LUN still counts, since only its place is looked up.
        if (place.lun && place.lun->path == lunPath &&
            (SameName(place.vserver->name, system) || SameName(place.array->name, system)))
            names.push_back(device.name);
    }
    return names;
}

// ---- SCSI answers --------------------------------------------------------------------------

bool StandardInquiry(World &world, const std::string &name, std::vector<std::uint8_t> &data,
                     std::string &error) {
    return AnswerUnderLock(world, name, error, [&](HostDevice &device, LunPlace &place) {
        data.assign(96, 0);
        data[0] = 0x00; // direct-access block device
        data[2] = 0x05;
        data[3] = 0x02;
        // In SCSI this byte counts the bytes that follow it: 96 - 5 = 91.
        data[4] = static_cast<std::uint8_t>(data.size() - 5);
        if (IsLunDevice(device)) {
            const bool cluster = place.array->mode == Mode::Cluster;
            PutText(data, 8, "NETAPP", 8);
            PutText(data, 16, cluster ? "LUN C-Mode" : "LUN", 16);
            PutText(data, 32, Revision(place.array->version), 4);
            PutText(data, 36, place.lun->serial, 12);
        } else {
            PutText(data, 8, device.vendor, 8);
            PutText(data, 16, device.product, 16);
            PutText(data, 32, "0001", 4);
            PutText(data, 36, device.serial, 12);
        }
        return true;
    });
}

bool VendorInquiry(World &world, const std::string &name, std::vector<std::uint8_t> &data,
                   std::string &error) {
    return AnswerUnderLock(world, name, error, [&](HostDevice &device, LunPlace &place) {
        if (!IsLunDevice(device)) {
            error = name + ": illegal request (vendor command not supported)";
            return false;
        }
        data.assign(8, 0);
        std::size_t lastStart = 8;
        for (const std::vector<std::uint8_t> &descriptor :
             VendorDescriptors(world, place, device.replyFault)) {
            lastStart = data.size();
            data.insert(data.end(), descriptor.begin(), descriptor.end());
        }
        // The total includes the 8-byte header. It is written before the faults are applied
        // because some of them overwrite it.
        PutBigEndian32(data, 0, static_cast<std::uint32_t>(data.size()));
        if (device.replyFault == ReplyFault::UnterminatedEnd)
            FillToEndWithoutNul(data, lastStart);
        ApplyTotalFaults(data, device.replyFault);
        return true;
    });
}

} // namespace sim
