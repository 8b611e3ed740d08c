// ManageONTAP: the system's identity, its aggregates and nodes, and its names as one list.
#include "OntapCall.h"

#include "sim/Find.h"

#include <algorithm>

namespace {

const std::int32_t kAggregateOnline = 15;
const std::int32_t kAggregateOffline = 2;

MOAggregateInfo Describe(const sim::Aggregate &aggregate) {
    MOAggregateInfo info;
    info.sName = aggregate.name;
    // Any state other than exactly "online" is reported as offline.
    info.iState = aggregate.state == "online" ? kAggregateOnline : kAggregateOffline;
    info.llTotalSize = aggregate.totalBytes;
    info.llUsedSize = aggregate.usedBytes;
    // Used bytes may exceed the total, and the comparison keeps the difference from going below
    // zero: 100 total with 120 used gives 0 available.
    info.llAvailableSize =
        aggregate.totalBytes > aggregate.usedBytes ? aggregate.totalBytes - aggregate.usedBytes : 0;
    // An aggregate without a node gets an empty list, not a list with an empty name.
    if (!aggregate.node.empty())
        info.vNodes.push_back(aggregate.node);
    return info;
}

// The node of an interface or node-management address among what the call sees.
const std::string *NodeOf(const ontap_detail::OntapCall &call, const std::string &address) {
    // Interfaces are searched before the nodes' own addresses, and an interface also matches by
    // its name. The first match ends the search even if its node name is empty, so the caller has
    // to test for that as well as for null.
    for (const sim::Vserver *vserver : call.Scope())
        for (const sim::Interface &lif : vserver->interfaces)
            if (sim::SameName(lif.address, address) || sim::SameName(lif.name, address))
                return &lif.node;
    for (const sim::Node &node : call.Array().nodes)
        for (const std::string &nodeAddress : node.addresses)
            if (sim::SameName(nodeAddress, address))
                return &node.name;
    return nullptr;
}

} // namespace

int ManageONTAP::GetSystemInformation(MOSystemInfo &info) {
    ontap_detail::OntapCall call(*this, "GetSystemInformation");
    if (!call.Start())
        return 0;
    MOSystemInfo answer;
    const sim::Vserver *vserver = call.Vserver();
    const sim::Array &array = call.Array();
    // On a cluster, a vserver connection reports the vserver's name as the system's. A cluster
    // connection without a vserver, and 7-mode in either case, report the array's name. The
    // remaining fields describe the array whichever name is given.
    answer.sSystemName = vserver && array.mode == sim::Mode::Cluster ? vserver->name : array.name;
    answer.sText1 = array.model;
    answer.sText2 = array.serialNumber;
    // Joined as major.minor.micro, so 9, 1 and 0 give "9.1.0".
    answer.sText3 = std::to_string(array.version.major) + "." +
                    std::to_string(array.version.minor) + "." + std::to_string(array.version.micro);
    answer.sText4 = array.mode == sim::Mode::Cluster ? "cluster-mode" : "7-mode";
    answer.sText5 = array.uuid;
    info = answer;
    return call.Succeed();
}

int ManageONTAP::GetAggrInfo(std::vector<MOAggregateInfo> &aggregates, const std::string &name) {
    ontap_detail::OntapCall call(*this, "GetAggrInfo", {name});
    if (!call.Start())
        return 0;
    const sim::Array &array = call.Array();
    // The refusal is for vserver connections of a cluster; a 7-mode system may have a vserver here
    // and still lists its aggregates.
    if (array.mode == sim::Mode::Cluster && call.Vserver())
        return call.Fail(MO_ERR_NOT_SUPPORTED,
                         "Aggregates cannot be listed on vserver [" + call.Vserver()->name + "]");
    std::vector<MOAggregateInfo> listed;
    // An empty name lists all aggregates of the array; otherwise the name is matched without
    // regard to case.
    for (const sim::Aggregate &aggregate : array.aggregates)
        if (name.empty() || sim::SameName(aggregate.name, name))
            listed.push_back(Describe(aggregate));
    // An array without aggregates fails here even when no name was given. The caller's list is
    // replaced only after this test, so a failed call leaves it as it was.
    if (listed.empty())
        return call.Fail(MO_ERR_NOT_FOUND,
                         "Aggregate [" + name + "] not found on [" + array.name + "]");
    aggregates = listed;
    return call.Succeed();
}

int ManageONTAP::GetNodeForIPAddress(const std::string &address, std::string &node) {
    ontap_detail::OntapCall call(*this, "GetNodeForIPAddress", {address});
    if (!call.Start())
        return 0;
    if (call.Array().mode != sim::Mode::Cluster)
        return call.Fail(MO_ERR_NOT_SUPPORTED,
                         "A 7-mode file server [" + call.Array().name + "] has no nodes");
    const std::string *found = NodeOf(call, address);
    // An interface that has no node recorded is treated like an unknown address, so a successful
    // call never returns an empty name.
    if (!found || found->empty())
        return call.Fail(MO_ERR_NOT_FOUND, "No node hosts the interface [" + address + "]");
    node = *found;
    return call.Succeed();
}

int ManageONTAP::GetAliasList(std::vector<std::string> &names) {
    std::vector<MOCModeAlias> roles;
    // The other overload does the whole query, and its failure is passed on as it stands; this one
    // starts no call of its own.
    if (!GetAliasList(roles))
        return 0;
    std::vector<std::string> flat;
    // Flattens the roles in order and keeps the first appearance of a name, so {a, b} and {b, c}
    // give a, b, c. The comparison is exact, so names that differ in case both stay.
    for (const MOCModeAlias &role : roles)
        for (const std::string &name : role.vAddresses)
            if (std::find(flat.begin(), flat.end(), name) == flat.end())
                flat.push_back(name);
    names = flat;
    return 1;
}
