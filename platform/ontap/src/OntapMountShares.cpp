// ManageONTAP: the property changes a mount makes on an existing CIFS share.
#include "OntapCall.h"

#include "sim/Find.h"

#include <algorithm>

namespace {

// The first match in the order of the vservers wins. The pointer refers into that vserver's
// shares, so the callers change the stored share directly.
sim::CifsShare *ShareOfName(const ontap_detail::OntapCall &call, const std::string &name) {
    for (sim::Vserver *vserver : call.Scope())
        for (sim::CifsShare &share : vserver->shares)
            if (sim::SameName(share.name, name))
                return &share;
    return nullptr;
}

int NoShare(ontap_detail::OntapCall &call, const std::string &name) {
    return call.Fail(MO_ERR_NOT_FOUND,
                     "No CIFS share [" + name + "] on [" + call.Array().name + "]");
}

} // namespace

int ManageONTAP::ModifyShareCMODE(const std::vector<std::string> &properties,
                                  const std::string &vscanProfile, const std::string &shareName,
                                  const std::string &unc) {
    ontap_detail::OntapCall call(*this, "ModifyShareCMODE", {vscanProfile, shareName, unc});
    if (!call.Start())
        return 0;
    if (call.Array().mode != sim::Mode::Cluster)
        return call.Fail(MO_ERR_NOT_SUPPORTED,
                         "Share properties are set with ModifyShare on 7-mode");
    sim::CifsShare *share = ShareOfName(call, shareName);
    if (!share)
        return NoShare(call, shareName);
    // An empty list or profile means "leave as it is", so this call cannot clear either of them. A
    // list that is given replaces the former one as a whole; the properties are not merged.
    if (!properties.empty())
        share->properties = properties;
    if (!vscanProfile.empty())
        share->vscanProfile = vscanProfile;
    return call.Succeed();
}

int ManageONTAP::ModifyShare(bool browsable, const std::string &shareName, const std::string &unc) {
    ontap_detail::OntapCall call(*this, "ModifyShare", {shareName, unc});
    if (!call.Start())
        return 0;
    sim::CifsShare *share = ShareOfName(call, shareName);
    if (!share)
        return NoShare(call, shareName);
    std::vector<std::string> &properties = share->properties;
    // Removing first and adding afterwards leaves the property in the list once at most, however
    // often the call is repeated. With browsable set, {"browsable", "oplocks"} becomes {"oplocks",
    // "browsable"}; without it, {"oplocks"}. Other properties keep their order.
    properties.erase(std::remove(properties.begin(), properties.end(), "browsable"),
                     properties.end());
    if (browsable)
        properties.push_back("browsable");
    return call.Succeed();
}
