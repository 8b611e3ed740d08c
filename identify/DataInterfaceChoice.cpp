/*
 * Turns the interface lists of a storage system into one address to mount from. For a cluster, the
 * nodes behind the volume's aggregate are looked up first over a second connection; the interfaces
 * of the single vserver are then walked and each address is matched against those nodes. For
 * 7-mode the alias list is searched directly. Both entry points write the caller's name only when
 * they hold a non-empty address, so the caller's earlier value is the last resort.
 */
#include "identify/DataInterfaceChoice.h"

#include "identify/InterfaceProbe.h"

#include <algorithm>
#include <vector>

namespace {

const char *const kTag = "GetFilerNameFromScsiInquiry";
const int kErrorNasMount = 60002;
const int kVserverQueryType = 2;

// The interface roles that serve a protocol.
bool ServesProtocol(const MOCModeAlias &entry, const std::string &protocol) {
    // Any other protocol text matches no entry; the walk then stays empty and name keeps its
    // value.
    return (protocol == "nfs" && entry.iType == 1) || (protocol == "unc" && entry.iType == 2);
}

// The nodes that host the aggregate of volume, as the cluster reports them; none when the
// volume or the cluster is unknown.
std::vector<std::string> AggregateNodes(const InterfaceChoiceContext &context,
                                        const _NAArrayNameAndCreds &creds,
                                        const std::string &volume, ManageONTAP &ontap) {
    // An empty list is no failure for the caller: no address can then match a node, and the walk
    // settles on its fallback.
    std::vector<VolumeInfo_t> volumes;
    if (!ontap.GetVolumeListCMODE(volumes, "", "/" + volume, "", std::vector<std::string>()) ||
        volumes.empty() || creds.sClusterName.empty())
        return std::vector<std::string>();
    const std::string &aggregate = volumes.front().sAggregate;
    // The aggregate is asked of the cluster itself, so this needs its own connection; it reuses
    // the login held in creds.
    ManageONTAP cluster(context.jobId);
    cluster.SetFileServerName(creds.sClusterName);
    cluster.SetLogin(creds.sUserName);
    cluster.SetPassword(creds.sPassword, false);
    cluster.SetConnectType(MONTAP_CONNECT_HTTP);
    std::vector<MOAggregateInfo> aggregates;
    const bool listed = cluster.GetAggrInfo(aggregates, aggregate) && !aggregates.empty();
    // Logged before the result is tested, so this line also appears when the aggregate could not
    // be listed.
    context.item->LogMessage(1, kTag, "Got aggregate[%s] for volume[%s]", aggregate.c_str(),
                             volume.c_str());
    if (!listed)
        return std::vector<std::string>();
    for (const std::string &node : aggregates.front().vNodes)
        context.item->LogMessage(1, kTag, "File sever node associated with aggregate is [%s]",
                                 node.c_str());
    return aggregates.front().vNodes;
}

void ReportNoVserver(const InterfaceChoiceContext &context, const _NAArrayNameAndCreds &creds,
                     ManageONTAP &ontap) {
    std::string error;
    ontap.GetLastError(error);
    // One message covers both a failed call and a list of zero or several vservers.
    const std::string message = "Error:Unable to get nfs/cifs interface for vserver:[" +
                                creds.sArrayName + "].Error[" + error + "]";
    context.item->SetErrorCode(kErrorNasMount, message.c_str());
    context.item->LogMessage(2, kTag, "%s", message.c_str());
}

// The walk over the vserver's interfaces of the protocol.
class InterfaceWalk {
  public:
    // The context and ontap are held by reference and must outlive the walk; the node list is
    // owned.
    InterfaceWalk(const InterfaceChoiceContext &context, ManageONTAP &ontap,
                  std::vector<std::string> aggregateNodes)
        : m_context(context), m_ontap(ontap), m_nodes(std::move(aggregateNodes)) {}

    // With A silent, B answering on another node and C answering on an aggregate node, the
    // fallback goes from A to B and C is chosen. The return ends this entry only, so a match in a
    // later entry replaces the choice.
    void Visit(const MOCModeAlias &entry) {
        for (const std::string &address : entry.vAddresses) {
            // Seeded before the probe, so that a vserver whose interfaces all stay silent still
            // yields an address.
            if (m_fallback.empty())
                m_fallback = address;
            if (m_context.probe &&
                !IsInterfaceReachable(m_context.jobId, address, m_context.protocol))
                continue;
            if (OnAggregateNode(address)) {
                m_chosen = address;
                return;
            }
            m_fallback = address;
        }
    }

    // The chosen address, else the fallback; empty when the vserver listed none.
    const std::string &Result() const { return m_chosen.empty() ? m_fallback : m_chosen; }

  private:
    // An address whose node cannot be resolved counts as off the aggregate's nodes; names must
    // match exactly, including case.
    bool OnAggregateNode(const std::string &address) {
        std::string node;
        if (!m_ontap.GetNodeForIPAddress(address, node))
            return false;
        m_context.item->LogMessage(1, kTag, "Got node[%s] for interface[%s]", node.c_str(),
                                   address.c_str());
        return std::find(m_nodes.begin(), m_nodes.end(), node) != m_nodes.end();
    }

    const InterfaceChoiceContext &m_context;
    ManageONTAP &m_ontap;
    const std::vector<std::string> m_nodes;
    std::string m_chosen;
    std::string m_fallback;
};

} // namespace

bool ChooseClusterDataInterface(const InterfaceChoiceContext &context,
                                const _NAArrayNameAndCreds &creds, const std::string &volume,
                                ManageONTAP &ontap, std::string &name) {
    // Looked up before the vserver query, so that the last error read by ReportNoVserver follows
    // that query directly.
    std::vector<std::string> nodes = AggregateNodes(context, creds, volume, ontap);
    std::vector<MOVserverInfo_t> vservers;
    if (!ontap.GetVserverList(vservers, "", true, kVserverQueryType) || vservers.size() != 1) {
        ReportNoVserver(context, creds, ontap);
        return false;
    }
    InterfaceWalk walk(context, ontap, std::move(nodes));
    for (const MOCModeAlias &entry : vservers.front().vAliases)
        if (ServesProtocol(entry, context.protocol))
            walk.Visit(entry);
    if (!walk.Result().empty())
        name = walk.Result();
    return true;
}

void ChooseFilerAlias(const InterfaceChoiceContext &context, ManageONTAP &ontap,
                      std::string &name) {
    std::vector<std::string> aliases;
    if (!ontap.GetAliasList(aliases) || aliases.empty())
        return;
    std::string candidate = aliases.front();
    if (!context.probe) {
        context.item->LogMessage(1, kTag, "Using interface [%s] for mount", candidate.c_str());
    } else {
        // The search stops at the first alias that answers, so later ones are not probed; if none
        // does, candidate stays the first alias.
        const auto answering =
            std::find_if(aliases.begin(), aliases.end(), [&](const std::string &alias) {
                return IsInterfaceReachable(context.jobId, alias, context.protocol);
            });
        if (answering != aliases.end())
            candidate = *answering;
    }
    if (!candidate.empty())
        name = candidate;
}
