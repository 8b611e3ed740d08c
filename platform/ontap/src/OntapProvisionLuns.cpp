// ManageONTAP: LUNs made, found, listed, resized and removed for storage provisioning.
#include "OntapLunCloneRemoval.h"
#include "OntapProvision.h"
#include "OntapVolumeNames.h"

#include "sim/Find.h"
#include "sim/Ids.h"
#include "sim/OsTypes.h"

#include <algorithm>

namespace {

using ontap_detail::FoundLun;
using ontap_detail::OntapCall;

std::string LastComponent(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    // "/vol/v1/q1/lun0" gives "lun0"; a path without a slash is returned whole.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

sim::Aggregate *FindAggregate(sim::Array &array, const std::string &name) {
    for (sim::Aggregate &aggregate : array.aggregates)
        if (aggregate.name == name)
            return &aggregate;
    return nullptr;
}

// Makes the volume for a new LUN of size bytes on the aggregate; null when refused (last
// error set).
sim::Volume *MakeVolumeForLun(OntapCall &call, const std::string &aggregateName,
                              const std::string &name, std::uint64_t size) {
    sim::Vserver *vserver = call.Vserver();
    if (!vserver) {
        call.Fail(MO_ERR_NOT_SUPPORTED, "A volume can only be made on a vserver connection");
        return nullptr;
    }
    sim::Aggregate *aggregate = FindAggregate(call.Array(), aggregateName);
    if (!aggregate) {
        call.Fail(MO_ERR_NOT_FOUND, "Aggregate [" + aggregateName + "] does not exist");
        return nullptr;
    }
    // The volume gets a tenth more than the LUN, rounded down: a LUN of 1005 bytes gets a volume
    // of 1105. The room check in LunCreate therefore finds space in a volume just made.
    const std::uint64_t volumeSize = size + size / 10;
    if (ontap_detail::AggregateFreeBytes(call.Array(), *aggregate) < volumeSize) {
        call.Fail(MO_ERR_OUT_OF_SPACE,
                  "Aggregate [" + aggregateName + "] has no room for volume [" + name + "]");
        return nullptr;
    }
    sim::Volume volume;
    volume.name = name;
    volume.aggregate = aggregateName;
    volume.uuid = sim::NewUuid(call.World());
    volume.sizeBytes = volumeSize;
    volume.options["autosize"] = "on";
    // In cluster mode the volume is also placed in the vserver's namespace directly under the
    // root, so volume "v1" gets junction path "/v1". In 7-mode the junction path keeps its
    // default.
    if (call.Array().mode == sim::Mode::Cluster)
        volume.junctionPath = "/" + name;
    // The aggregate is listed on the vserver once, however many volumes are made on it.
    if (std::find(vserver->aggregates.begin(), vserver->aggregates.end(), aggregateName) ==
        vserver->aggregates.end())
        vserver->aggregates.push_back(aggregateName);
    // Adding a volume may move the others in memory, so pointers to this vserver's volumes taken
    // earlier must not be used afterwards. The pointer returned is to the stored copy, not to the
    // local one.
    vserver->volumes.push_back(volume);
    return &vserver->volumes.back();
}

// The volume a new LUN goes into; null when refused (last error set).
sim::Volume *VolumeForNewLun(OntapCall &call, const std::string &aggregate,
                             const std::string &volume, std::uint64_t size, bool makeVolume) {
    // An existing volume is used whatever makeVolume says, and the aggregate argument is then
    // ignored.
    if (sim::Volume *found = ontap_detail::FindNamedVolume(call, volume).volume)
        return found;
    if (!makeVolume) {
        call.Fail(MO_ERR_NO_VOLUME, "Volume [" + volume + "] does not exist");
        return nullptr;
    }
    return MakeVolumeForLun(call, aggregate, volume, size);
}

// Fails the call unless the volume takes new data.
bool Writable(OntapCall &call, const sim::Volume &volume) {
    // The state is tested first, so an offline volume that is also not read-write is reported as
    // offline.
    if (volume.state != sim::VolumeState::Online)
        call.Fail(MO_ERR_VOLUME_OFFLINE, "Volume [" + volume.name + "] is not online");
    else if (volume.type != sim::VolumeType::ReadWrite)
        call.Fail(MO_ERR_VOLUME_READ_ONLY,
                  "Volume [" + volume.name + "] is not a read-write volume");
    else
        return true;
    return false;
}

// Whether growth bytes fit in the volume; a volume that grows by itself (option "autosize"
// "on") first grows by what is missing when its aggregate has the room.
bool RoomToGrow(OntapCall &call, sim::Volume &volume, std::uint64_t growth) {
    // Sets no error of its own; LunResize turns false into an out-of-space failure.
    const std::uint64_t free = ontap_detail::VolumeFreeBytes(volume);
    if (free >= growth)
        return true;
    // The lookup with [] adds an empty entry when the option is missing, which is why the volume
    // cannot be const here. A missing option counts as off.
    if (volume.options["autosize"] != "on")
        return false;
    sim::Aggregate *aggregate = FindAggregate(call.Array(), volume.aggregate);
    // Since free is below growth here, the unsigned subtraction cannot wrap. With 30 bytes free
    // and a growth of 100, the aggregate must have 70, and the volume grows by just those 70.
    if (!aggregate || ontap_detail::AggregateFreeBytes(call.Array(), *aggregate) < growth - free)
        return false;
    volume.sizeBytes += growth - free;
    return true;
}

} // namespace

int ManageONTAP::LunCreate(const std::string &aggregate, const std::string &volume,
                           const std::string &name, std::uint64_t size, std::string osType,
                           bool makeVolume, bool /*spaceReserved*/) {
    OntapCall call(*this, "LunCreate", {aggregate, volume, name});
    if (!call.Start())
        return 0;
    if (name.empty() || osType.empty() || size == 0)
        return call.Fail(MO_ERR_INVALID_ARGUMENT, "A LUN needs a name, an OS type and a size");
    if (!sim::IsLunOsType(osType))
        return call.Fail(MO_ERR_INVALID_ARGUMENT, "OS type [" + osType + "] is not a LUN OS type");
    const std::string path = "/vol/" + volume + "/" + name;
    // The duplicate check and the argument checks come before the volume is looked up, because
    // that step may make a volume; a call refused here leaves none behind.
    if (ontap_detail::FindLunInScope(call, path).lun)
        return call.Fail(MO_ERR_NAME_IN_USE, "LUN [" + path + "] already exists");
    sim::Volume *target = VolumeForNewLun(call, aggregate, volume, size, makeVolume);
    if (!target || !Writable(call, *target))
        return 0;
    // An existing volume is not grown for a new LUN, even with autosize on; only LunResize goes
    // through RoomToGrow.
    if (ontap_detail::VolumeFreeBytes(*target) < size)
        return call.Fail(MO_ERR_OUT_OF_SPACE,
                         "Volume [" + target->name + "] has no room for LUN [" + path + "]");
    sim::Lun lun;
    lun.path = path;
    lun.sizeBytes = size;
    lun.serial = sim::NewSerial(call.World());
    lun.uuid = sim::NewUuid(call.World());
    lun.osType = osType;
    target->luns.push_back(lun);
    return call.Succeed();
}

int ManageONTAP::GetLunPath(const std::string &name, const std::string &volume, std::string &path) {
    OntapCall call(*this, "GetLunPath", {name, volume});
    sim::Volume *found = ontap_detail::StartOnNamedVolume(call, volume);
    if (!found)
        return 0;
    for (const sim::Lun &lun : found->luns) {
        // Only the last path component is compared, so a LUN inside a qtree is found by its bare
        // name too. The first match in the volume's order wins, and path is left as it was when
        // nothing matches.
        if (LastComponent(lun.path) == name) {
            path = lun.path;
            return call.Succeed();
        }
    }
    return call.Fail(MO_ERR_NOT_FOUND, "No LUN [" + name + "] on volume [" + found->name + "]");
}

int ManageONTAP::UncloneLunFromSnap(const std::string &volume, const std::string &snapName,
                                    const std::string &lunPath) {
    OntapCall call(*this, "UncloneLunFromSnap", {volume, snapName, lunPath});
    // A null volume means the call is already over with its error set, so 0 is returned directly.
    sim::Volume *found = ontap_detail::StartOnNamedVolume(call, volume);
    if (!found)
        return 0;
    return ontap_detail::RemoveLunClone(call, *found, snapName, lunPath);
}

int ManageONTAP::LunResize(const std::string & /*aggregate*/, const std::string &volume,
                           const std::string &lunPath, std::uint64_t size, bool /*force*/,
                           bool /*spaceReserved*/) {
    OntapCall call(*this, "LunResize", {volume, lunPath});
    const FoundLun found = ontap_detail::StartOnLun(call, lunPath);
    if (!found.lun)
        return 0;
    if (size == 0)
        return call.Fail(MO_ERR_INVALID_ARGUMENT, "A LUN cannot have size 0");
    if (found.volume->state != sim::VolumeState::Online)
        return call.Fail(MO_ERR_VOLUME_OFFLINE,
                         "Volume [" + found.volume->name + "] is not online");
    // Only growth needs room: going from 100 to 150 asks for 50. Shrinking or keeping the size
    // skips the check, and the order of the conditions keeps the subtraction from wrapping.
    if (size > found.lun->sizeBytes &&
        !RoomToGrow(call, *found.volume, size - found.lun->sizeBytes))
        return call.Fail(MO_ERR_OUT_OF_SPACE, "Volume [" + found.volume->name +
                                                  "] has no room to grow LUN [" + lunPath + "]");
    found.lun->sizeBytes = size;
    // Used bytes never exceed the size: a LUN with 80 used, shrunk to 50, ends with 50 used.
    found.lun->usedBytes = std::min(found.lun->usedBytes, size);
    return call.Succeed();
}

namespace ontap_detail {

// All checks run before the first change, so a refused removal leaves both the LUN and its
// snapshot's owners as they were.
int RemoveLunClone(OntapCall &call, sim::Volume &volume, const std::string &snapName,
                   const std::string &lunPath) {
    const auto lun = std::find_if(volume.luns.begin(), volume.luns.end(),
                                  [&](const sim::Lun &each) { return each.path == lunPath; });
    if (lun == volume.luns.end())
        return call.Fail(MO_ERR_NOT_FOUND, "LUN [" + lunPath + "] does not exist");
    if (volume.state != sim::VolumeState::Online)
        return call.Fail(MO_ERR_VOLUME_OFFLINE, "Volume [" + volume.name + "] is not online");
    // An empty snapName skips this test, so a LUN that is no clone can be removed as well. A clone
    // backed by "s1" is refused when "s2" is named, while a clone without a backing snapshot
    // passes under any name.
    if (!snapName.empty() && (lun->cloneParent.empty() ||
                              (!lun->backingSnapshot.empty() && lun->backingSnapshot != snapName)))
        return call.Fail(MO_ERR_INVALID_ARGUMENT,
                         "LUN [" + lunPath + "] is not a clone of snapshot [" + snapName + "]");
    if (!lun->mappings.empty())
        return call.Fail(MO_ERR_LUN_MAPPED, "LUN [" + lunPath + "] is mapped");
    if (sim::Snapshot *backing = sim::FindSnapshot(volume, lun->backingSnapshot)) {
        auto &owners = backing->owners;
        owners.erase(std::remove_if(owners.begin(), owners.end(),
                                    [&](const sim::SnapshotOwner &owner) {
                                        // Kind and path must both match, so other clones and other
                                        // kinds of owner keep the snapshot busy. The path is the
                                        // name AddClone stored when it made the clone.
                                        return owner.kind == sim::SnapshotOwnerKind::LunClone &&
                                               owner.name == lunPath;
                                    }),
                     owners.end());
    }
    // Erasing comes last because it invalidates the iterator, whose backingSnapshot is read above.
    volume.luns.erase(lun);
    return call.Succeed();
}

} // namespace ontap_detail
