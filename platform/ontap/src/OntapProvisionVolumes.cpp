// ManageONTAP: volumes taken offline and destroyed when provisioning removes them.
#include "OntapCall.h"
#include "OntapVolumeNames.h"

#include <algorithm>

int ManageONTAP::TakeVolOffline(const std::string &volume) {
    ontap_detail::OntapCall call(*this, "TakeVolOffline", {volume});
    sim::Volume *found = ontap_detail::StartOnNamedVolume(call, volume);
    if (!found)
        return 0;
    if (found->root)
        return call.Fail(MO_ERR_INVALID_ARGUMENT, "Volume [" + found->name + "] is a root volume");
    found->state = sim::VolumeState::Offline;
    return call.Succeed();
}

int ManageONTAP::DestroyVolume(const std::string &volume, const std::string &reserved) {
    ontap_detail::OntapCall call(*this, "DestroyVolume", {volume, reserved});
    if (!call.Start())
        return 0;
    const ontap_detail::NamedVolume named = ontap_detail::FindNamedVolume(call, volume);
    if (!named.volume)
        return call.Fail(MO_ERR_NO_VOLUME, "Volume [" + volume + "] does not exist");
    const std::string name = named.volume->name;
    if (named.volume->state != sim::VolumeState::Offline)
        return call.Fail(MO_ERR_INVALID_ARGUMENT, "Volume [" + name + "] is not offline");
    std::vector<sim::Volume> &volumes = named.vserver->volumes;
    if (std::any_of(volumes.begin(), volumes.end(),
                    [&](const sim::Volume &each) { return each.cloneParentVolume == name; }))
        return call.Fail(MO_ERR_SNAPSHOT_BUSY, "Volume [" + name + "] has clones");
    volumes.erase(std::find_if(volumes.begin(), volumes.end(),
                               [&](const sim::Volume &each) { return &each == named.volume; }));
    return call.Succeed();
}
