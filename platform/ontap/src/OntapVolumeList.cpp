// ManageONTAP: the cluster-mode volume list with its filters.
#include "OntapCall.h"

#include "sim/Find.h"

namespace {

const std::int32_t kStateOnline = 1;
const std::int32_t kStateOffline = 2;
const std::int32_t kStateRestricted = 3;
const std::int32_t kStateSecondary = 7;

struct VolumeFilter {
    std::string name;
    std::string junctionPath;
    std::string volumeType;

    bool Passes(const sim::Volume &volume) const {
        if (!name.empty()) {
            const bool byPath = name[0] == '/';
            if (!sim::SameName(byPath ? volume.junctionPath : volume.name, name))
                return false;
        }
        if (!junctionPath.empty() && !sim::SameName(volume.junctionPath, junctionPath))
            return false;
        return volumeType.empty() || OfType(volume);
    }

    bool OfType(const sim::Volume &volume) const {
        if (sim::SameName(volumeType, "infinitevol"))
            return volume.infinite;
        if (sim::SameName(volumeType, "flexgroup"))
            return volume.flexGroup;
        if (sim::SameName(volumeType, "dp"))
            return volume.type == sim::VolumeType::DataProtection;
        if (sim::SameName(volumeType, "rw"))
            return volume.type == sim::VolumeType::ReadWrite;
        return false;
    }
};

std::int32_t StateOf(const sim::Volume &volume) {
    if (volume.state == sim::VolumeState::Offline)
        return kStateOffline;
    if (volume.state == sim::VolumeState::Restricted)
        return kStateRestricted;
    return volume.type == sim::VolumeType::DataProtection ? kStateSecondary : kStateOnline;
}

VolumeInfo_t Describe(const sim::Volume &volume, const sim::Vserver &vserver) {
    VolumeInfo_t info;
    info.sName = volume.name;
    info.sAggregate = volume.aggregate;
    info.llTotalSize = volume.sizeBytes;
    info.llUsedSize = volume.usedBytes;
    info.llAvailableSize =
        volume.sizeBytes > volume.usedBytes ? volume.sizeBytes - volume.usedBytes : 0;
    info.iUsedPercent =
        volume.sizeBytes ? static_cast<std::int32_t>(volume.usedBytes * 100 / volume.sizeBytes) : 0;
    info.iState = StateOf(volume);
    info.sUUID = volume.uuid;
    info.sJunctionPath = volume.junctionPath;
    info.sVserverName = vserver.name;
    info.iSnapshotCount = static_cast<std::int32_t>(volume.snapshots.size());
    info.llSnapReserveSize =
        volume.sizeBytes / 100 * static_cast<std::uint64_t>(volume.snapshotReservePercent);
    for (const sim::Snapshot &snapshot : volume.snapshots)
        info.llSnapReserveUsed += snapshot.sizeBytes;
    return info;
}

} // namespace

int ManageONTAP::GetVolumeListCMODE(std::vector<VolumeInfo_t> &volumes, const std::string &name,
                                    const std::string &junctionPath, const std::string &volumeType,
                                    const std::vector<std::string> & /*attributes*/) {
    ontap_detail::OntapCall call(*this, "GetVolumeListCMODE", {name, junctionPath});
    if (!call.Start())
        return 0;
    if (call.Array().mode != sim::Mode::Cluster)
        return call.Fail(MO_ERR_NOT_SUPPORTED, "A 7-mode file server [" + call.Array().name +
                                                   "] has no cluster-mode volume list");
    const VolumeFilter filter{name, junctionPath, volumeType};
    std::vector<VolumeInfo_t> listed;
    for (const sim::Vserver *vserver : call.Scope())
        for (const sim::Volume &volume : vserver->volumes)
            if (filter.Passes(volume))
                listed.push_back(Describe(volume, *vserver));
    volumes = listed;
    return call.Succeed();
}
