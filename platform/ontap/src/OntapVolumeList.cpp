// ManageONTAP: the cluster-mode volume list with its filters.
#include "OntapCall.h"
#include "OntapVolumeRecord.h"

#include "sim/Find.h"

namespace {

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
                listed.push_back(ontap_detail::DescribeVolume(volume, *vserver));
    volumes = listed;
    return call.Succeed();
}
