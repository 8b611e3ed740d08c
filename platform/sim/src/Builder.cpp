// Builder: arrays, nodes, aggregates, vservers and interfaces; registration.
#include "sim/Builder.h"

#include "Select.h"
#include "sim/Find.h"
#include "sim/Ids.h"

#include <algorithm>
#include <stdexcept>

namespace sim {

// The World passed in is edited in place and must outlive the Builder. BuildReplication, for
// example, reads world.relationships straight after a builder call.
Builder::Builder(World &world) : world_(world) {}

// Chooses the array of this name, or adds it, and makes it the current one. What is remembered is
// its index, which stays right when later calls append more arrays.
sim::Array &Builder::NewArray(const std::string &name, Mode mode) {
    Lock lock(WorldMutex());
    const int index = IndexOf(world_.arrays, Named(name));
    if (index >= 0) {
        // A name found in the other mode is refused before the current selection changes. A name
        // found in the same mode is just selected again, keeping its uuid, serial number and
        // contents.
        if (world_.arrays[index].mode != mode)
            throw std::logic_error("array [" + name + "] exists in the other mode");
        array_ = index;
    } else {
        sim::Array array;
        array.name = name;
        array.mode = mode;
        array.uuid = NewUuid(world_);
        // The number follows the prefix without padding and nextId moves on: a nextId of 12 gives
        // "700012" and leaves 13 for the next user.
        array.serialNumber = "7000" + std::to_string(world_.nextId++);
        // The Vserver method refuses 7-mode arrays, so the filer's unit has to be added here. It
        // shares the filer's name and uuid and takes index 0.
        if (mode == Mode::SevenMode) {
            sim::Vserver unit; // the filer's own storage unit
            unit.name = name;
            unit.uuid = array.uuid;
            array.vservers.push_back(unit);
            array.version = OntapVersion{8, 2, 5};
        }
        world_.arrays.push_back(array);
        array_ = static_cast<int>(world_.arrays.size()) - 1;
    }
    focus_ = Focus::Array;
    // A filer's unit is selected at once, so Volume or Lif can directly follow Filer. On a
    // cluster, -1 makes CurrentVserver throw until Vserver has been called.
    vserver_ = mode == Mode::SevenMode ? 0 : -1;
    // These indexes count within their parent, so values left from the previous array would pick
    // unrelated objects in this one.
    volume_ = lun_ = share_ = -1;
    return world_.arrays[array_];
}

Builder &Builder::Cluster(const std::string &name) {
    NewArray(name, Mode::Cluster);
    return *this;
}

Builder &Builder::Filer(const std::string &name) {
    NewArray(name, Mode::SevenMode);
    return *this;
}

// Makes a name resolve to one more address, keeping the order of insertion and dropping repeats.
// Empty values are ignored, and so is a name that equals its address. It takes no lock itself:
// Address, Alias, Node and Lif call it with the world already locked.
void Builder::AddName(const std::string &name, const std::string &address) {
    if (name.empty() || address.empty() || name == address)
        return;
    std::vector<std::string> &addresses = world_.machine.names[name];
    if (std::find(addresses.begin(), addresses.end(), address) == addresses.end())
        addresses.push_back(address);
}

// Adds the address to the management server if one is in focus. Otherwise it goes to the current
// array, even while a vserver is in focus.
Builder &Builder::Address(const std::string &address) {
    Lock lock(WorldMutex());
    if (focus_ == Focus::Server) {
        sim::ManagementServer &server = CurrentServer();
        server.addresses.push_back(address);
        AddName(server.name, address);
        return *this;
    }
    sim::Array &array = CurrentArray();
    array.addresses.push_back(address);
    AddName(array.name, address);
    // Aliases given earlier must resolve to the new address too. Alias does the reverse for
    // addresses given earlier, so the two calls may come in either order.
    for (const std::string &alias : array.aliases)
        AddName(alias, address);
    return *this;
}

Builder &Builder::Alias(const std::string &name) {
    Lock lock(WorldMutex());
    sim::Array &array = CurrentArray();
    array.aliases.push_back(name);
    for (const std::string &address : array.addresses)
        AddName(name, address);
    return *this;
}

// The credentials go to whatever is in focus, so position in the chain matters: after Cluster they
// belong to the array, after Vserver to that vserver. Volume and Lun leave the focus alone. For a
// filer it stays on the array, whose login RegisterArray copies.
Builder &Builder::Login(const std::string &user, const std::string &password) {
    Lock lock(WorldMutex());
    switch (focus_) {
    case Focus::Vserver:
        CurrentVserver().login = user;
        CurrentVserver().password = password;
        break;
    case Focus::Server:
        CurrentServer().login = user;
        CurrentServer().password = password;
        break;
    default:
        CurrentArray().login = user;
        CurrentArray().password = password;
        break;
    }
    return *this;
}

Builder &Builder::Version(int major, int minor, int micro) {
    Lock lock(WorldMutex());
    CurrentArray().version = OntapVersion{major, minor, micro};
    return *this;
}

// With a vserver in focus this marks the whole array that holds it.
Builder &Builder::Unreachable() {
    Lock lock(WorldMutex());
    if (focus_ == Focus::Server)
        CurrentServer().reachable = false;
    else
        CurrentArray().reachable = false;
    return *this;
}

// The partner is kept as a name and is not looked up here, so that array may be built later.
Builder &Builder::MetroClusterPartner(const std::string &partner, bool partnerActive) {
    Lock lock(WorldMutex());
    CurrentArray().metroCluster = MetroCluster{partner, partnerActive};
    return *this;
}

Builder &Builder::HaPartner(const std::string &name) {
    Lock lock(WorldMutex());
    CurrentArray().haPartner = name;
    return *this;
}

Builder &Builder::Node(const std::string &name, const std::string &address) {
    Lock lock(WorldMutex());
    // The sim:: prefix is needed because inside Builder the bare name Node finds the method, which
    // hides the type. The same holds for other types that share a method's name.
    sim::Node node;
    node.name = name;
    if (!address.empty())
        node.addresses.push_back(address);
    // Nodes are appended without a search for the name. The first one serves as the default in
    // Aggregate and Lif.
    CurrentArray().nodes.push_back(node);
    AddName(name, address);
    return *this;
}

Builder &Builder::Aggregate(const std::string &name, const std::string &node,
                            std::uint64_t totalBytes) {
    Lock lock(WorldMutex());
    sim::Array &array = CurrentArray();
    sim::Aggregate aggregate;
    aggregate.name = name;
    // An empty node name means the array's first node, so nodes have to be added before the
    // aggregates that rely on this. On an array without nodes, such as a filer built without Node,
    // the name stays empty.
    aggregate.node = node.empty() && !array.nodes.empty() ? array.nodes.front().name : node;
    aggregate.totalBytes = totalBytes;
    array.aggregates.push_back(aggregate);
    return *this;
}

// Selects or adds a vserver in the current cluster and moves the focus to it, so that a following
// Login or Register applies to the vserver and not to the cluster.
Builder &Builder::Vserver(const std::string &name) {
    Lock lock(WorldMutex());
    sim::Array &array = CurrentArray();
    if (array.mode != Mode::Cluster)
        throw std::logic_error("a 7-mode filer has no vservers");
    vserver_ = SelectOrAdd(array.vservers, Named(name), [&] {
        sim::Vserver vserver;
        vserver.name = name;
        vserver.uuid = NewUuid(world_);
        // The default target name is built from the uuid, which therefore has to be assigned
        // first. IscsiTarget can replace it.
        vserver.iscsiNodeName = "iqn.1992-08.com.netapp:sn." + vserver.uuid + ":vs." + name;
        return vserver;
    });
    focus_ = Focus::Vserver;
    volume_ = lun_ = share_ = -1;
    return *this;
}

Builder &Builder::InfiniteVolume() {
    Lock lock(WorldMutex());
    CurrentVserver().infiniteVolume = true;
    return *this;
}

// Adds an interface to the current vserver, or to the filer's own unit, and keeps name resolution
// and the machine's listeners in step with it.
Builder &Builder::Lif(const std::string &name, const std::string &address, Role role,
                      const std::string &node) {
    Lock lock(WorldMutex());
    sim::Array &array = CurrentArray();
    Interface lif;
    lif.name = name;
    lif.address = address;
    lif.role = role;
    lif.node = node.empty() && !array.nodes.empty() ? array.nodes.front().name : node;
    sim::Vserver &vserver = CurrentVserver();
    vserver.interfaces.push_back(lif);
    AddName(name, address);
    // Just the file protocols get a listener: port 2049 for NFS and 445 for CIFS. Interfaces of
    // other roles add none.
    if (role == Role::Nfs || role == Role::Cifs)
        world_.machine.listeners.insert({address, role == Role::Nfs ? 2049 : 445});
    // The vserver's own name resolves to its management interface, else to its first one.
    auto &names = world_.machine.names;
    // Assigning replaces the whole address list, so the management interface wins whatever the
    // order of the Lif calls. If an NFS interface came first, the vserver's name resolved to it
    // until now; a data interface added later finds the name present and leaves it alone.
    if (role == Role::Management && array.mode == Mode::Cluster)
        names[vserver.name] = {address};
    else if (!names.count(vserver.name))
        AddName(vserver.name, address);
    return *this;
}

Builder &Builder::IscsiTarget(const std::string &nodeName) {
    Lock lock(WorldMutex());
    CurrentVserver().iscsiNodeName = nodeName;
    return *this;
}

Builder &Builder::LoggedIn(const std::string &initiator) {
    Lock lock(WorldMutex());
    CurrentVserver().loggedInInitiators.insert(initiator);
    return *this;
}

// ---- registration --------------------------------------------------------------------------

void Builder::RegisterArray(RegisteredArray &entry) {
    // A name given to Register wins over the array's own. The login is copied as it stands now, so
    // Login has to come before Register.
    const sim::Array &array = CurrentArray();
    entry.name = entry.name.empty() ? array.name : entry.name;
    entry.userName = array.login;
    entry.password = array.password;
    // The flag tells the kinds of entry apart: 4 for a cluster, 0 for a 7-mode filer, while
    // Register sets 1 for a management server.
    entry.hostFlags = array.mode == Mode::Cluster ? 4 : 0;
    entry.uniqueId = array.uuid;
}

void Builder::RegisterVserver(RegisteredArray &entry) {
    const sim::Array &array = CurrentArray();
    const sim::Vserver &vserver = CurrentVserver();
    entry.name = entry.name.empty() ? vserver.name : entry.name;
    entry.userName = vserver.login;
    entry.password = vserver.password;
    entry.vserver = vserver.name;
    entry.uniqueId = vserver.uuid;
    // The link to the cluster is found by name among entries already registered, so the cluster
    // has to be registered first and under its own name. In the default world cluster1 registers
    // as 11, and svm1, registered after it, gets 11 as its associatedClusterId. Without a match
    // the field keeps its default.
    for (const RegisteredArray &other : world_.product.arrays)
        if (other.name == array.name)
            entry.associatedClusterId = other.controlHostId;
}

// Appends a product entry for the object in focus: a vserver, a management server, or else the
// current array. The id serves as both controlHostId and clientId, and is not checked against
// existing entries.
Builder &Builder::Register(int controlHostId, const std::string &name) {
    Lock lock(WorldMutex());
    RegisteredArray entry;
    entry.name = name;
    entry.controlHostId = controlHostId;
    entry.clientId = controlHostId;
    switch (focus_) {
    case Focus::Vserver:
        RegisterVserver(entry);
        break;
    // The braces give the server reference its own scope; without them the jump to default would
    // cross its initialisation and not compile.
    case Focus::Server: {
        const sim::ManagementServer &server = CurrentServer();
        entry.name = entry.name.empty() ? server.name : entry.name;
        entry.userName = server.login;
        entry.password = server.password;
        entry.hostFlags = 1;
        // The enum's numeric value is stored, so reordering ServerKind would change what gets
        // registered.
        entry.hostOption = static_cast<int>(server.kind);
        break;
    }
    default:
        RegisterArray(entry);
        break;
    }
    world_.product.arrays.push_back(entry);
    return *this;
}

// ---- the objects chosen last ---------------------------------------------------------------

sim::Array &Builder::CurrentArray() {
    // The index is -1 until an array is chosen, which gives a clear error here. The other Current
    // methods follow the same pattern, and at() still checks the upper bound.
    if (array_ < 0)
        throw std::logic_error("no array chosen");
    return world_.arrays.at(array_);
}

sim::Vserver &Builder::CurrentVserver() {
    if (vserver_ < 0)
        throw std::logic_error("no vserver chosen");
    // Lookups nest: a LUN is found through its volume, that through its vserver, and that through
    // the array. A parent index must therefore not change without resetting those below it.
    return CurrentArray().vservers.at(vserver_);
}

sim::Volume &Builder::CurrentVolume() {
    if (volume_ < 0)
        throw std::logic_error("no volume chosen");
    return CurrentVserver().volumes.at(volume_);
}

sim::Lun &Builder::CurrentLun() {
    if (lun_ < 0)
        throw std::logic_error("no LUN chosen");
    return CurrentVolume().luns.at(lun_);
}

sim::ManagementServer &Builder::CurrentServer() {
    if (server_ < 0)
        throw std::logic_error("no management server chosen");
    return world_.servers.at(server_);
}

} // namespace sim
