// ManageONTAP: the volume list of either mode, for all volumes or for the one a name or path
// names.
#include "OntapCall.h"
#include "OntapVolumeNames.h"
#include "OntapVolumeRecord.h"

// Unlike GetVolumeListCMODE it serves both modes, and a name that matches nothing is an error
// instead of an empty list.
int ManageONTAP::GetVolumeList(std::vector<VolumeInfo_t> &volumes, const std::string &volume,
                               const std::vector<std::string> & /*attributes*/) {
    ontap_detail::OntapCall call(*this, "GetVolumeList", {volume});
    if (!call.Start())
        return 0;
    std::vector<VolumeInfo_t> listed;
    // No name means every volume of the vservers the call sees, possibly none.
    if (volume.empty()) {
        for (const sim::Vserver *vserver : call.Scope())
            for (const sim::Volume &each : vserver->volumes)
                listed.push_back(ontap_detail::DescribeVolume(each, *vserver));
    } else {
        const ontap_detail::NamedVolume named = ontap_detail::FindNamedVolume(call, volume);
        if (!named.volume)
            return call.Fail(MO_ERR_NO_VOLUME, "Volume [" + volume + "] does not exist on [" +
                                                   call.Array().name + "]");
        // A name or path gives exactly one entry, the first match in the look-up order of
        // FindNamedVolume.
        listed.push_back(ontap_detail::DescribeVolume(*named.volume, *named.vserver));
    }
    // Reached only on success, so a failed look-up leaves the caller's list unchanged.
    volumes = listed;
    return call.Succeed();
}
