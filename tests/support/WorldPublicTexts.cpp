// The world's public texts: what a test names or addresses, which a log line may show.
#include "SecretLeakListener.h"

#include "sim/World.h"

namespace kdtest {

namespace {

// Flattens the world's objects into one list of strings. The Add overloads nest: an array adds its
// vservers, a vserver its volumes, a volume its qtrees and LUNs. Whatever is added here excuses
// matching password pieces, so a field that holds a password must stay out.
class Collector {
  public:
    // Unset fields arrive as empty strings and are dropped here, so callers add optional fields
    // without checking. Duplicates stay, which a substring search does not mind.
    void Add(const std::string &text) {
        if (!text.empty())
            texts.push_back(text);
    }
    template <typename Texts> void AddAll(const Texts &list) {
        for (const std::string &text : list)
            Add(text);
    }

    void Add(const sim::Volume &volume) {
        Add(volume.name);
        Add(volume.aggregate);
        Add(volume.junctionPath);
        for (const sim::Qtree &qtree : volume.qtrees)
            Add(qtree.name);
        for (const sim::Lun &lun : volume.luns)
            Add(lun.path);
    }

    void Add(const sim::Vserver &vserver) {
        Add(vserver.name);
        // Only the login name goes in, here and for arrays, servers and registered entries.
        Add(vserver.login);
        Add(vserver.ndmpHostName);
        Add(vserver.zapiHostName);
        Add(vserver.rootVolume);
        Add(vserver.iscsiNodeName);
        AddAll(vserver.fcWwpns);
        AddAll(vserver.aggregates);
        AddAll(vserver.loggedInInitiators);
        for (const sim::Interface &lif : vserver.interfaces) {
            Add(lif.name);
            // An address counts as public just as a name does, because a log line may show either
            // one.
            Add(lif.address);
            Add(lif.node);
        }
        for (const sim::Volume &volume : vserver.volumes)
            Add(volume);
        for (const sim::Igroup &igroup : vserver.igroups) {
            Add(igroup.name);
            AddAll(igroup.initiators);
        }
        for (const sim::ExportPolicy &policy : vserver.exportPolicies)
            Add(policy.name);
        for (const sim::Export7 &entry : vserver.exports)
            Add(entry.path);
        for (const sim::CifsShare &share : vserver.shares) {
            Add(share.name);
            Add(share.path);
        }
    }

    void Add(const sim::Array &array) {
        Add(array.name);
        AddAll(array.aliases);
        AddAll(array.addresses);
        Add(array.login);
        Add(array.haPartner);
        Add(array.metroCluster.partner);
        for (const sim::Node &node : array.nodes) {
            Add(node.name);
            AddAll(node.addresses);
        }
        for (const sim::Aggregate &aggregate : array.aggregates)
            Add(aggregate.name);
        for (const sim::Vserver &vserver : array.vservers)
            Add(vserver);
    }

    std::vector<std::string> texts;
};

} // namespace

// Builds the list anew from the world as it stands at the call, so objects that a test adds later
// appear only in a later call. The order of the texts carries no meaning: the search asks only
// whether some text holds a piece.
std::vector<std::string> PublicTextsOfWorld() {
    // Held until the result has been copied out, so the world's lists cannot change under the
    // loops for code that takes the same mutex.
    sim::Lock lock(sim::WorldMutex());
    const sim::World &world = sim::TheWorld();
    Collector public_;
    for (const sim::Array &array : world.arrays)
        public_.Add(array);
    for (const sim::ManagementServer &server : world.servers) {
        public_.Add(server.name);
        public_.AddAll(server.addresses);
        public_.Add(server.login);
    }
    // Registered entries are the product's own records, kept apart from the simulated arrays, so
    // their names and logins are collected separately.
    for (const sim::RegisteredArray &entry : world.product.arrays) {
        public_.Add(entry.name);
        public_.Add(entry.userName);
        public_.Add(entry.vserver);
        public_.Add(entry.uniqueId);
        public_.AddAll(entry.aliases);
    }
    for (const sim::EsxHost &host : world.esxHosts) {
        public_.Add(host.name);
        for (const sim::HostInitiator &initiator : host.initiators)
            public_.Add(initiator.name);
    }
    for (const sim::HostInitiator &initiator : world.hostDevices.initiators)
        public_.Add(initiator.name);
    public_.Add(world.machine.hostName);
    public_.AddAll(world.machine.addresses);
    // Each entry pairs one name with a list of further texts, and both sides are public.
    for (const auto &name : world.machine.names) {
        public_.Add(name.first);
        public_.AddAll(name.second);
    }
    return public_.texts;
}

} // namespace kdtest
