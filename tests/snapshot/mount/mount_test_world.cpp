/*
 * Sets up a backed-up job in the simulated world and reads back what mounting and unmounting do to
 * the arrays. The BackedUpJob constructor builds the world, adds the devices, prepares and snaps
 * them, and then sets the request source, so Mount can run on the same items straight away. The
 * remaining functions look into the shared world under its lock and return copies, which lets a
 * test compare the state before and after a step without holding the lock itself.
 */
#include "mount_test_world.h"

#include "snapshot/mount/MapSnaps.h"
#include "snapshot/backup/SnapDevices.h"

#include "host/HostVocabulary.h"
#include "sim/Builder.h"
#include "sim/Find.h"

namespace mounttest {

namespace {

// Does not lock: the caller takes the world lock first and keeps it for as long as it uses the
// pointer, which leads into the world itself.
const sim::Vserver *Unit(const std::string &system) {
    return sim::FindSystem(sim::TheWorld(), system);
}

// Null when either the system or the volume is missing, so callers need a single check. The caller
// holds the world lock here too.
const sim::Volume *VolumeOf(const std::string &system, const std::string &volume) {
    sim::Vserver *unit = sim::FindSystem(sim::TheWorld(), system);
    return unit ? sim::FindVolume(*unit, volume) : nullptr;
}

} // namespace

BackedUpJob::BackedUpJob(const std::vector<std::size_t> &devices) {
    preparetest::BuildPrepareWorld();
    // This machine's initiator has sessions with both systems.
    sim::Builder()
        .Cluster("cluster1")
        .Vserver("svm1")
        .LoggedIn(preparetest::kInitiator)
        .Filer("filer7")
        .LoggedIn(preparetest::kInitiator);
    std::vector<std::size_t> chosen = devices;
    // An empty list means indexes 0 to 3, the devices before kItems. The native and CIFS devices
    // are numbered from kItems on and join a job only when named.
    if (chosen.empty())
        for (std::size_t i = 0; i < kItems; ++i)
            chosen.push_back(i);
    int n = 1;
    for (std::size_t device : chosen) {
        // The number follows the position in the job, not the device index: a job of kFilerLun
        // alone gets SC_1001_7_1. A device listed twice would still get two different ids.
        const std::string uuid = "SC_1001_7_" + std::to_string(n++);
        switch (device) {
        case kClusterLun:
            job.Add(preparetest::DeviceOf("svm1", "/vol/volA/lun1"), uuid);
            break;
        case kClusterNfs:
            job.Add(preparetest::NfsIdentifier("/volN/data", "svm1"), uuid);
            break;
        case kFilerLun:
            job.Add(preparetest::DeviceOf("filer7", "/vol/vol7/lun7"), uuid);
            break;
        case kClusterNative:
            job.Add(preparetest::NativeIdentifier("svm1", "/vol/volN", "/svm1/volN/data"), uuid);
            break;
        case kFilerNative:
            job.Add(preparetest::NativeIdentifier("filer7", "/vol/vol9", "/vol/vol9/exp"), uuid);
            break;
        case kClusterCifs:
            job.Add(preparetest::UncIdentifier("svm1", "share1"), uuid);
            break;
        case kFilerCifs:
            job.Add(preparetest::UncIdentifier("filer7", "share7"), uuid);
            break;
        // Takes kFilerNfs, which has no case of its own, along with any index not listed above.
        default:
            job.Add(preparetest::NfsIdentifier("/vol/vol9/exp", "filer7"), uuid);
            break;
        }
    }
    // The order matters: the items are prepared before they are snapped, and the snapshot name is
    // read from the first item only after that. A first item always exists, since an empty list
    // was filled above.
    job.Prepare();
    kdso_snapDevices(job.Items(), job.Count(), &job.util);
    snapshot = job[0].Data().snapName;
    // What the host hands a mount job: the request source (not the GUI).
    for (std::size_t i = 0; i < static_cast<std::size_t>(job.Count()); ++i)
        job[i].Update(
            [](hostsim::ItemData &d) { d.values[KDSO::GET_VALUE_VOLSNAP_OP_SOURCE] = 0; });
}

int BackedUpJob::Mount() {
    return kdso_mapSnaps(job.Items(), job.Count(), &job.util);
}

// One status per item in job order, so a test can compare the whole job with one expected vector.
std::vector<int> BackedUpJob::States() {
    std::vector<int> states;
    for (std::size_t i = 0; i < static_cast<std::size_t>(job.Count()); ++i)
        states.push_back(job[i].Status());
    return states;
}

// Member m1 is added right after node 1 and before node 2, which is what puts it under "Primary
// data"; moving the call would attach it elsewhere.
void AddDfmServer(sim::Builder &builder, const sim::BackupLocation &location, int controlHostId) {
    builder.Dfm("dfm1")
        .Login("dfmadmin", "Dfm-Pass-5")
        .Dataset("77", "ds1")
        .DatasetNode(1, "Primary data")
        .DatasetMember("m1", "pri:/vol/privol/q1")
        .DatasetNode(2, "Backup")
        .DatasetNode(3, "Mirror")
        .Backup(12, "77", location)
        .Register(controlHostId);
}

std::vector<std::string> CloneVolumesOf(const std::string &system) {
    sim::Lock lock(sim::WorldMutex());
    std::vector<std::string> names;
    // The size test is strict, so a volume called just "_KDclone" is not counted, and it keeps the
    // subtraction from wrapping on shorter names. For "volA_KDclone" the comparison starts at 12 -
    // 8 = 4. An unknown system gives an empty list.
    const std::string ending = "_KDclone";
    if (const sim::Vserver *unit = Unit(system))
        for (const sim::Volume &volume : unit->volumes)
            if (volume.name.size() > ending.size() &&
                volume.name.compare(volume.name.size() - ending.size(), ending.size(), ending) == 0)
                names.push_back(volume.name);
    return names;
}

std::string ExportPolicyOf(const std::string &system, const std::string &volume) {
    sim::Lock lock(sim::WorldMutex());
    const sim::Volume *found = VolumeOf(system, volume);
    return found ? found->exportPolicy : "<none>";
}

std::string JunctionOf(const std::string &system, const std::string &volume) {
    sim::Lock lock(sim::WorldMutex());
    const sim::Volume *found = VolumeOf(system, volume);
    return found ? found->junctionPath : "<none>";
}

// An unknown system, an unknown policy and a policy without rules all give an empty list.
std::vector<std::string> PolicyClients(const std::string &system, const std::string &policy) {
    sim::Lock lock(sim::WorldMutex());
    std::vector<std::string> clients;
    if (const sim::Vserver *unit = Unit(system))
        for (const sim::ExportPolicy &each : unit->exportPolicies)
            if (each.name == policy)
                for (const sim::ExportRule &rule : each.rules)
                    clients.push_back(rule.clientMatch);
    return clients;
}

std::vector<std::string> ExportHosts(const std::string &system, const std::string &path,
                                     bool root) {
    sim::Lock lock(sim::WorldMutex());
    if (const sim::Vserver *unit = Unit(system))
        for (const sim::Export7 &entry : unit->exports)
            if (entry.path == path) {
                // Both host lists are sets, so the result comes out sorted and without duplicates,
                // whatever order the hosts were added in.
                const std::set<std::string> &hosts = root ? entry.rootHosts : entry.rwHosts;
                return std::vector<std::string>(hosts.begin(), hosts.end());
            }
    // Tells a missing system or entry from an entry that exists but has no hosts, which returns an
    // empty list.
    return {"<no export>"};
}

std::vector<std::string> ExportEntriesOf(const std::string &system) {
    sim::Lock lock(sim::WorldMutex());
    std::vector<std::string> paths;
    if (const sim::Vserver *unit = Unit(system))
        for (const sim::Export7 &entry : unit->exports)
            paths.push_back(entry.path);
    return paths;
}

std::vector<std::string> MappingsOf(const std::string &system, const std::string &lunPath) {
    sim::Lock lock(sim::WorldMutex());
    std::vector<std::string> groups;
    // Looks the system up directly instead of through Unit, whose const pointer would not do for
    // FindLun here. A missing system or LUN gives the same empty list as a LUN without mappings.
    sim::Vserver *unit = sim::FindSystem(sim::TheWorld(), system);
    if (const sim::Lun *lun = unit ? sim::FindLun(*unit, lunPath) : nullptr)
        for (const sim::LunMapping &mapping : lun->mappings)
            groups.push_back(mapping.igroup);
    return groups;
}

} // namespace mounttest
