/*
 * Builds the simulated arrays that the provisioning tests run against, and the requests and
 * look-ups used on them. A test calls BuildWorld, puts the result of Request into a Batch, passes
 * the batch's pointer array to an entry point and then reads the outcome with LunAt, VolumeOn or
 * IgroupOn. The logins in Request have to match those given to the builder, and nothing but this
 * agreement ties them together. The world is global and guarded by one mutex: the look-ups and
 * AddLun take it, and System relies on its caller holding it.
 */
#include "provisioning_test_support.h"

#include "sim/Builder.h"
#include "sim/Find.h"

namespace provtest {

const char *const kIqn = "iqn.1994-05.com.redhat:client1";
// Unlike kIqn, this name is not logged in anywhere by BuildWorld.
const char *const kWwpn = "21:00:00:24:ff:4c:aa:01";

void BuildWorld() {
    // The order of the chain matters, because a call applies to what was opened last: the Login
    // after Cluster is the cluster's, the one after Vserver is the vserver's.
    sim::Builder()
        .Cluster("c1")
        .Address("10.1.0.1")
        .Login("admin", "c1-pass-7")
        .Node("c1-n1")
        .Aggregate("aggr1", "c1-n1")
        .Vserver("svm1")
        .Login("vsadmin", "svm1-pass-7")
        .Lif("svm1-iscsi", "10.1.1.3", sim::Role::Iscsi)
        .LoggedIn(kIqn)
        .Volume("vol1", "aggr1")
        .Lun("lun0")
        .Cluster("c2")
        .Address("10.2.0.1")
        .Login("admin", "c2-pass-7")
        .Node("c2-n1")
        .Aggregate("aggr2", "c2-n1")
        .Vserver("svm2")
        .Login("vsadmin", "svm2-pass-7")
        .Lif("svm2-iscsi", "10.2.1.3", sim::Role::Iscsi)
        .LoggedIn(kIqn)
        .Filer("f7")
        .Address("10.3.0.1")
        .Login("root", "f7-pass-7")
        .Aggregate("aggr0")
        .Cluster("down")
        .Address("10.4.0.1")
        .Login("admin", "down-pass-7")
        .Unreachable();
    // The world object is used directly here, so the mutex is taken by hand. The initiator has to
    // be the one that svm1 and svm2 list as logged in.
    sim::Lock lock(sim::WorldMutex());
    sim::AddHostInitiator(sim::TheWorld(), kIqn, sim::InitiatorProtocol::Iscsi);
}

hostsim::LunRequestData Request(const std::string &array, const std::string &lun,
                                const std::string &volume, const std::string &aggregate) {
    hostsim::LunRequestData data;
    data.jobId = 77;
    data.arrayName = array;
    if (array == "f7") {
        data.userName = "root";
        data.password = "f7-pass-7";
    } else if (array == "down") {
        data.userName = "admin";
        data.password = "down-pass-7";
    } else {
        data.userName = "vsadmin";
        // Built from the array's name, so a vserver added to BuildWorld must follow this pattern
        // or get a branch of its own.
        data.password = array + "-pass-7";
    }
    data.lunName = lun;
    data.volumeName = volume;
    // A given aggregate wins. Otherwise the array decides, and every name but svm2 and f7 falls
    // through to aggr1.
    data.aggregateName = !aggregate.empty() ? aggregate
                         : array == "svm2"  ? "aggr2"
                         : array == "f7"    ? "aggr0"
                                            : "aggr1";
    data.lunSize = 2 * sim::kGiB;
    data.osType = "linux";
    data.mapInfo = MapDocument({MapHost()});
    return data;
}

// Values are inserted without JSON escaping, so they must hold no quotes or backslashes. An empty
// list gives {"hosts": []}.
std::string MapDocument(const std::vector<MapHost> &hosts) {
    std::string text = "{\"hosts\": [";
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        const MapHost &host = hosts[i];
        text += i ? ", " : "";
        text += "{\"hostname\": \"" + host.name + "\", \"hostos\": \"" + host.os +
                "\", \"protocol\": \"" + host.protocol + "\", \"endpoints\": [";
        // The std::string is needed because two character pointers cannot be added with +.
        for (std::size_t e = 0; e < host.endpoints.size(); ++e)
            text += std::string(e ? ", " : "") + "{\"endpoint\": \"" + host.endpoints[e] + "\"}";
        text += "]}";
    }
    return text + "]}";
}

hostsim::LunRequest &Batch::Add(const hostsim::LunRequestData &data) {
    // Each request has its own heap object, so the returned reference and the stored pointers stay
    // valid when the vectors grow.
    requests.push_back(std::make_unique<hostsim::LunRequest>(data));
    pointers.push_back(requests.back().get());
    return *requests.back();
}

namespace {

// Returns a reference into the world, so the caller must hold the mutex while using it. An unknown
// system throws, which keeps a mistyped name from looking like an absent LUN or volume.
sim::Vserver &System(const std::string &name) {
    sim::Vserver *system = sim::FindSystem(sim::TheWorld(), name);
    if (!system)
        throw std::logic_error("no system " + name);
    return *system;
}

} // namespace

std::optional<sim::Lun> LunAt(const std::string &system, const std::string &path) {
    sim::Lock lock(sim::WorldMutex());
    const sim::Lun *lun = sim::FindLun(System(system), path);
    // The copy is made while the lock is held, so the caller can read it afterwards without
    // locking.
    return lun ? std::optional<sim::Lun>(*lun) : std::nullopt;
}

std::optional<sim::Volume> VolumeOn(const std::string &system, const std::string &name) {
    sim::Lock lock(sim::WorldMutex());
    const sim::Volume *volume = sim::FindVolume(System(system), name);
    return volume ? std::optional<sim::Volume>(*volume) : std::nullopt;
}

std::optional<sim::Igroup> IgroupOn(const std::string &system, const std::string &name) {
    sim::Lock lock(sim::WorldMutex());
    const sim::Igroup *igroup = sim::FindIgroup(System(system), name);
    return igroup ? std::optional<sim::Igroup>(*igroup) : std::nullopt;
}

// Writes straight into the world and not through an entry point. The volume must already exist.
void AddLun(const std::string &system, const std::string &volume, const std::string &name,
            std::uint64_t size) {
    sim::Lock lock(sim::WorldMutex());
    sim::Volume *found = sim::FindVolume(System(system), volume);
    sim::Lun lun;
    lun.path = "/vol/" + volume + "/" + name;
    lun.sizeBytes = size;
    // Numbered by the LUNs already there: the first in an empty volume gets lunserial0ab, the next
    // lunserial1ab.
    lun.serial = "lunserial" + std::to_string(found->luns.size()) + "ab";
    found->luns.push_back(lun);
}

} // namespace provtest
