// ManageONTAP: the cluster-mode volume list with its filters.
#include "OntapCall.h"
#include "OntapVolumeNames.h"
#include "OntapVolumeRecord.h"

#include "sim/Find.h"

namespace {

// The conditions of one listing. An empty string places no condition, and a volume must meet all
// those that are set.
struct VolumeFilter {
    std::string name;
    std::string junctionPath;
    std::string volumeType;
    // A name that is a path ("/vol/<volume>/...", "/<vserver>/<volume>/...", a junction path
    // or a path below one) names the volume that holds it.
    const sim::Volume *named = nullptr;

    // A plain name is compared with each volume's name, so it can match in several vservers. A
    // path was resolved beforehand and matches by address, so it passes one volume at most.
    bool Passes(const sim::Volume &volume) const {
        if (!name.empty()) {
            const bool byPath = name[0] == '/';
            // When the path named no volume, named is null and equals no address: the list comes
            // out empty and the call still succeeds.
            if (byPath ? &volume != named : !sim::SameName(volume.name, name))
                return false;
        }
        if (!junctionPath.empty() && !sim::SameName(volume.junctionPath, junctionPath))
            return false;
        return volumeType.empty() || OfType(volume);
    }

    // A type other than these four matches no volume, so it empties the list and raises no error.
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
    VolumeFilter filter{name, junctionPath, volumeType};
    // Resolved once, before the loop. The loop must go on visiting the volumes by reference, since
    // a copy would have another address and never equal named.
    if (!name.empty() && name[0] == '/')
        filter.named = ontap_detail::FindNamedVolume(call, name).volume;
    // Collected apart and assigned at the end, so the caller's list is replaced and not appended
    // to.
    std::vector<VolumeInfo_t> listed;
    for (const sim::Vserver *vserver : call.Scope())
        for (const sim::Volume &volume : vserver->volumes)
            if (filter.Passes(volume))
                listed.push_back(ontap_detail::DescribeVolume(volume, *vserver));
    volumes = listed;
    return call.Succeed();
}
