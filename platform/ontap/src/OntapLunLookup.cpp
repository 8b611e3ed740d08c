// ManageONTAP: the SCSI targets of a system, its LUNs by serial number and a 7-mode filer's
// HA partner.
#include "OntapCall.h"

#include <cctype>

namespace {

// What the host's identifiers carry: hexadecimal digits upper-cased, without separators.
std::string TargetForm(const std::string &wwpn) {
    std::string form;
    // For example "50:0a:09" becomes "500A09". The cast to unsigned char is needed because toupper
    // is undefined for negative char values.
    for (char c : wwpn)
        if (c != ':')
            form += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return form;
}

// The unit that serves SCSI targets: a vserver, or a 7-mode filer's own. Fails the call on
// a cluster's management interface.
const sim::Vserver *TargetUnit(ontap_detail::OntapCall &call) {
    // A null result means the failure has already been recorded here, so callers just return
    // without failing the call a second time.
    const sim::Vserver *unit = call.Vserver();
    if (!unit)
        call.Fail(MO_ERR_NOT_SUPPORTED, "The cluster management interface of [" +
                                            call.Array().name + "] serves no SCSI target");
    return unit;
}

} // namespace

int ManageONTAP::GetFilerIscsiNodeName(std::string &nodeName) {
    ontap_detail::OntapCall call(*this, "GetFilerIscsiNodeName");
    if (!call.Start())
        return 0;
    const sim::Vserver *unit = TargetUnit(call);
    if (!unit)
        return 0;
    // An empty name is reported as an error rather than handed back, and nodeName is written only
    // on success.
    if (unit->iscsiNodeName.empty())
        return call.Fail(MO_ERR_NOT_FOUND,
                         "The iSCSI service of [" + unit->name + "] has no target node name");
    nodeName = unit->iscsiNodeName;
    return call.Succeed();
}

int ManageONTAP::GetFilerFCWorldWidePortNames(std::vector<std::string> &wwpns) {
    ontap_detail::OntapCall call(*this, "GetFilerFCWorldWidePortNames");
    if (!call.Start())
        return 0;
    const sim::Vserver *unit = TargetUnit(call);
    if (!unit)
        return 0;
    if (unit->fcWwpns.empty())
        return call.Fail(MO_ERR_NOT_FOUND, "[" + unit->name + "] has no FC target port");
    // The names are gathered in a local list that then replaces the caller's vector, so old
    // entries do not remain after a success and a failed call leaves the vector untouched. The
    // order of the ports is kept.
    std::vector<std::string> answer;
    for (const std::string &wwpn : unit->fcWwpns)
        answer.push_back(TargetForm(wwpn));
    wwpns = answer;
    return call.Succeed();
}

int ManageONTAP::GetLunPathFromSerialNumber(const std::string &serial, std::string &lunPath) {
    ontap_detail::OntapCall call(*this, "GetLunPathFromSerialNumber", {serial});
    if (!call.Start())
        return 0;
    // Searches the active LUNs of each volume in scope and stops at the first match. Serial
    // numbers are compared exactly, including case, and an empty serial matches nothing, so a LUN
    // without a serial number cannot be returned by accident.
    for (const sim::Vserver *vserver : call.Scope())
        for (const sim::Volume &volume : vserver->volumes)
            for (const sim::Lun &lun : volume.luns)
                if (!serial.empty() && lun.serial == serial) {
                    lunPath = lun.path;
                    return call.Succeed();
                }
    return call.Fail(MO_ERR_NOT_FOUND,
                     "No LUN with serial number [" + serial + "] on [" + call.Array().name + "]");
}

int ManageONTAP::GetPartnerHostName(std::string &partner, const std::string & /*reserved*/) {
    ontap_detail::OntapCall call(*this, "GetPartnerHostName");
    if (!call.Start())
        return 0;
    const sim::Array &array = call.Array();
    // The mode is tested before the partner name, so a cluster is refused as not supported
    // whatever its haPartner field holds, while a 7-mode filer without a partner gets a not-found
    // error. In both cases the caller's string stays as it was.
    if (array.mode == sim::Mode::Cluster)
        return call.Fail(MO_ERR_NOT_SUPPORTED,
                         "[" + array.name + "] is a cluster: it has no HA partner to name");
    if (array.haPartner.empty())
        return call.Fail(MO_ERR_NOT_FOUND, "[" + array.name + "] has no HA partner");
    partner = array.haPartner;
    return call.Succeed();
}
