// ManageONTAP: the names of a system by interface role, and the vservers of a cluster.
#include "OntapCall.h"

#include "sim/Find.h"

#include <algorithm>

namespace {

const int kRoleOtherNames = 0;

// Skips empty names and exact, case-sensitive repeats, and keeps the order of first appearance.
void AddOnce(std::vector<std::string> &names, const std::string &name) {
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
}

// The interfaces of the roles asked for, one entry per role that has any.
std::vector<MOCModeAlias> InterfacesByRole(const sim::Vserver &vserver,
                                           const std::vector<sim::Role> &roles) {
    std::vector<MOCModeAlias> aliases;
    // The outer loop runs over the roles, so entries follow the order asked for, not the order of
    // the interfaces. Each entry holds both interface names and addresses.
    for (sim::Role role : roles) {
        MOCModeAlias alias;
        alias.iType = static_cast<int>(role);
        for (const sim::Interface &lif : vserver.interfaces) {
            if (lif.role != role)
                continue;
            AddOnce(alias.vAddresses, lif.name);
            AddOnce(alias.vAddresses, lif.address);
        }
        // A role without interfaces gets no entry, so the result can be shorter than the list of
        // roles, or empty.
        if (!alias.vAddresses.empty())
            aliases.push_back(alias);
    }
    return aliases;
}

// A filer's or a cluster's own names: name, aliases, addresses and (7-mode) its interfaces.
MOCModeAlias SystemNames(const sim::Array &array) {
    MOCModeAlias alias;
    alias.iType = kRoleOtherNames;
    AddOnce(alias.vAddresses, array.name);
    for (const std::string &name : array.aliases)
        AddOnce(alias.vAddresses, name);
    for (const std::string &address : array.addresses)
        AddOnce(alias.vAddresses, address);
    // A 7-mode filer's interfaces belong to its first unit. An address already listed for the
    // array is not repeated. For a cluster the interfaces are left out here, as they belong to its
    // separate vservers.
    if (array.mode == sim::Mode::SevenMode && !array.vservers.empty()) {
        for (const sim::Interface &lif : array.vservers.front().interfaces) {
            AddOnce(alias.vAddresses, lif.name);
            AddOnce(alias.vAddresses, lif.address);
        }
    }
    return alias;
}

MOVserverInfo_t Describe(const sim::Vserver &vserver) {
    MOVserverInfo_t info;
    info.sName = vserver.name;
    // Without a host name of its own for NDMP or ZAPI, the vserver's name stands in, so neither
    // field is empty while the vserver has a name.
    info.sNdmpHostName = vserver.ndmpHostName.empty() ? vserver.name : vserver.ndmpHostName;
    info.sZapiHostName = vserver.zapiHostName.empty() ? vserver.name : vserver.zapiHostName;
    info.vAliases = InterfacesByRole(
        vserver, {sim::Role::Nfs, sim::Role::Cifs, sim::Role::Iscsi, sim::Role::Fcp});
    info.vAggregates = vserver.aggregates;
    info.sUUID = vserver.uuid;
    return info;
}

} // namespace

int ManageONTAP::GetAliasList(std::vector<MOCModeAlias> &aliases) {
    ontap_detail::OntapCall call(*this, "GetAliasList");
    if (!call.Start())
        return 0;
    const sim::Array &array = call.Array();
    const sim::Vserver *vserver = call.Vserver();
    // The mode has to be tested too, because Vserver() also returns a 7-mode filer's own unit. A
    // connection to a cluster's management interface has no vserver and so gets the cluster's own
    // names.
    if (array.mode == sim::Mode::Cluster && vserver)
        aliases = InterfacesByRole(*vserver, {sim::Role::Nfs, sim::Role::Cifs});
    else
        aliases = {SystemNames(array)};
    return call.Succeed();
}

int ManageONTAP::GetVserverList(std::vector<MOVserverInfo_t> &vservers, const std::string &filter,
                                bool /*withInterfaces*/, int /*queryType*/) {
    ontap_detail::OntapCall call(*this, "GetVserverList", {filter});
    if (!call.Start())
        return 0;
    // Tested explicitly because Scope() would otherwise return the filer's own unit as if it were
    // a vserver.
    if (call.Array().mode != sim::Mode::Cluster)
        return call.Fail(MO_ERR_NOT_SUPPORTED,
                         "A 7-mode file server [" + call.Array().name + "] has no vservers");
    std::vector<MOVserverInfo_t> listed;
    // On a vserver connection Scope() holds just that vserver, so filtering for another name
    // succeeds with an empty list.
    for (const sim::Vserver *vserver : call.Scope())
        if (filter.empty() || sim::SameName(vserver->name, filter))
            listed.push_back(Describe(*vserver));
    // The caller's list is replaced only at this point, so a failed call leaves it as it was.
    vservers = listed;
    return call.Succeed();
}
