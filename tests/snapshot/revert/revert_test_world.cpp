/*
 * Sets up a simulated storage world in the shared sim::TheWorld(), changes it and reads it back
 * for the revert tests. BuildRevertWorld has to run first, because it resets the world and the
 * other helpers look systems and volumes up in it by name. The volume, file and LUN helpers hold
 * the world mutex while they work, and the readers return copies. A RevertJob owns its items,
 * passes raw pointers to them to the revert call, and afterwards reports the state each one was
 * left in.
 */
#include "revert_test_world.h"

#include "host/HostVocabulary.h"
#include "prepare_test_world.h"
#include "sim/Baselines.h"
#include "sim/Builder.h"
#include "sim/Counters.h"
#include "sim/Find.h"
#include "sim/HostDevices.h"
#include "snapshot/revert/RevertSnaps.h"

namespace reverttest {

namespace {

// The groups ig1 and ig7 and the host's own initiator share this one name, which is what makes the
// LUNs mapped to those groups devices of this machine.
const char *const kInitiator = "iqn.1994-05.com.redhat:reverthost";

// The result points into the shared world, so callers take the world lock before the call and keep
// it while they use the reference. An unknown system or volume throws with its name, so a misspelt
// argument is not mistaken for an empty result.
sim::Volume &VolumeOf(const std::string &system, const std::string &volume) {
    sim::Vserver *unit = sim::FindSystem(sim::TheWorld(), system);
    if (!unit)
        throw std::logic_error("no system " + system);
    sim::Volume *found = sim::FindVolume(*unit, volume);
    if (!found)
        throw std::logic_error("no volume " + volume);
    return *found;
}

} // namespace

void BuildRevertWorld() {
    sim::ResetWorld();
    {
        sim::Lock lock(sim::WorldMutex());
        // The clock counts milliseconds, while kRevertStart is in seconds. The lock lives only in
        // this block and is released before the builder starts.
        sim::TheWorld().clock.nowMs = kRevertStart * 1000;
    }
    sim::Builder b;
    b.Cluster("cl1").Address("10.8.0.1").Login("admin", "Cl1-Rv-Pass-4").Register(60);
    b.Vserver("svm1")
        .Login("vsadmin", "Svm1-Rv-Pass-4")
        .Lif("svm1-nfs", "10.8.1.1", sim::Role::Nfs)
        .Lif("svm1-iscsi", "10.8.1.3", sim::Role::Iscsi)
        .Register(61)
        .Igroup("ig1", "iscsi", "linux", {kInitiator})
        .Volume("volA")
        .Lun("lun1", sim::kGiB, "A1")
        .Map("ig1", 0)
        .Lun("lun2", sim::kGiB, "A2")
        .Map("ig1", 1)
        .Volume("volN")
        .Junction("/volN")
        .File("/data/f1", "n1")
        .File("/data/sub/f2", "n2");
    b.Vserver("svm2").Login("vsadmin", "Svm2-Rv-Pass-4").Register(62).Volume("volNcopy");
    b.Filer("fas7")
        .Address("10.9.0.1")
        .Login("root", "Fas7-Rv-Pass-4")
        .Register(63)
        .Igroup("ig7", "iscsi", "linux", {kInitiator})
        .Volume("vol7")
        .File("/exp/f", "e1")
        .Lun("lun7", sim::kGiB, "L7")
        .Map("ig7", 0);
    b.Filer("fas7b")
        .Address("10.9.0.2")
        .Login("root", "Fas7b-Rv-Pass-4")
        .Register(64)
        .Volume("mirror7")
        .Volume("vault7");
    b.Ocum("ocum1").Address("10.10.0.1").Login("ocum", "Ocum-Rv-Pass-4").Register(70);
    b.Dfm("dfm1").Address("10.10.0.2").Login("dfm", "Dfm-Rv-Pass-4").Register(71);
    // The host gets its initiator once the LUNs are mapped, and the device refresh comes last,
    // when both are in place for lun1, lun2 and lun7 to be listed.
    sim::AddHostInitiator(sim::TheWorld(), kInitiator, sim::InitiatorProtocol::Iscsi);
    sim::RefreshHostDevices(sim::TheWorld());
}

std::string TakeSnapshot(const std::string &system, const std::string &volume,
                         const std::string &base) {
    // Moving the clock by 10000 ms first gives each snapshot its own second, so repeated calls
    // with the same base still yield distinct names. Straight after BuildRevertWorld, base "RJ_1"
    // gives "RJ_1_1767225610", and the next call gives "RJ_1_1767225620".
    sim::AdvanceClock(10000);
    sim::Lock lock(sim::WorldMutex());
    const std::int64_t now = sim::TheWorld().clock.nowMs / 1000;
    const std::string name = base + "_" + std::to_string(now);
    sim::Volume &v = VolumeOf(system, volume);
    v.snapshots.push_back(sim::TakeSnapshot(v, name, now));
    return name;
}

namespace {

// The relationship is found once, by its destination path on fas7b, such as "/vol/mirror7".
// Snapshots go over in list order and the first failure throws, so later ones are not tried.
// Without a relationship no transfer is attempted, and the message ends in an empty error text.
void Transfer(const std::string &volume, const std::vector<std::string> &snapshots) {
    sim::Lock lock(sim::WorldMutex());
    sim::Relationship *r = sim::FindRelationshipTo(sim::TheWorld(), "fas7b", "/vol/" + volume);
    for (const std::string &snapshot : snapshots) {
        std::string error;
        if (!r || !sim::TransferSnapshotNow(sim::TheWorld(), *r, snapshot, error))
            throw std::logic_error("no transfer to " + volume + ": " + error);
    }
}

} // namespace

BaselineWorld AddBaselineShiftWorld() {
    // The basic world has no mirrorOld, so it is added before a relationship names it as its
    // destination.
    sim::Builder().Filer("fas7b").Volume("mirrorOld");
    BaselineWorld w;
    w.older = TakeSnapshot("fas7", "vol7", "RJ_0");
    w.target = TakeSnapshot("fas7", "vol7", "RJ_1");
    // The file changes between the second and third snapshots: older and target hold "e1" and
    // newer holds "changed", so the contents show which snapshot a revert went back to.
    SetFile("fas7", "vol7", "/exp/f", "changed");
    w.newer = TakeSnapshot("fas7", "vol7", "RJ_2");
    sim::Builder b;
    b.Relationship(3, {"fas7", "vol7", ""}, {"fas7b", "mirror7", ""});
    b.Relationship(1, {"fas7", "vol7", ""}, {"fas7b", "vault7", ""});
    b.Relationship(3, {"fas7", "vol7", ""}, {"fas7b", "mirrorOld", ""});
    // Each list runs from oldest to newest, so mirror7 ends with newer as its base. With vault7 on
    // newer and mirrorOld on older, a revert to target meets bases on both sides of it.
    Transfer("mirror7", {w.older, w.target, w.newer});
    Transfer("vault7", {w.newer});
    Transfer("mirrorOld", {w.older});
    return w;
}

std::string RestoredBeforeTheStopText(const std::string &lunPath, int stoppedAt) {
    return "Error:The data of LUN:[" + lunPath +
           "] was restored from its snapshot, but the revert stopped at item [" +
           std::to_string(stoppedAt) +
           "] before the host was rescanned: its device was not found again.";
}

// The callback runs while the lock is held, and its reference is meant for use inside the callback
// only.
void EditVolume(const std::string &system, const std::string &volume,
                const std::function<void(sim::Volume &)> &edit) {
    sim::Lock lock(sim::WorldMutex());
    edit(VolumeOf(system, volume));
}

std::string FileOf(const std::string &system, const std::string &volume, const std::string &path) {
    sim::Lock lock(sim::WorldMutex());
    const sim::FileTree &files = VolumeOf(system, volume).files;
    const auto it = files.find(path);
    return it == files.end() ? std::string("<none>") : it->second;
}

void SetFile(const std::string &system, const std::string &volume, const std::string &path,
             const std::string &contents) {
    EditVolume(system, volume, [&](sim::Volume &v) { v.files[path] = contents; });
}

std::string LunContents(const std::string &system, const std::string &lunPath) {
    sim::Lock lock(sim::WorldMutex());
    sim::Lun *lun = sim::FindLun(*sim::FindSystem(sim::TheWorld(), system), lunPath);
    return lun ? lun->contents : std::string("<none>");
}

void SetLunContents(const std::string &system, const std::string &lunPath,
                    const std::string &contents) {
    sim::Lock lock(sim::WorldMutex());
    sim::FindLun(*sim::FindSystem(sim::TheWorld(), system), lunPath)->contents = contents;
}

std::vector<std::string> SnapshotsOf(const std::string &system, const std::string &volume) {
    sim::Lock lock(sim::WorldMutex());
    std::vector<std::string> names;
    for (const sim::Snapshot &s : VolumeOf(system, volume).snapshots)
        names.push_back(s.name);
    return names;
}

// Works in two steps: the LUN's path gives a device node, and the node finds the host's entry with
// the multipath name. A node the host does not list gives an empty string.
std::string DeviceOf(const std::string &system, const std::string &lunPath) {
    const std::string node = preparetest::DeviceOf(system, lunPath);
    sim::Lock lock(sim::WorldMutex());
    const sim::HostDevice *device = sim::FindHostDevice(sim::TheWorld(), node);
    return device ? device->multipathName : std::string();
}

std::string NfsIdentifier(const std::string &exportPath, const std::string &server) {
    return preparetest::NfsIdentifier(exportPath, server);
}

int Calls(const std::string &method) {
    return sim::CallCount(method);
}

int BusRefreshes() {
    sim::Lock lock(sim::WorldMutex());
    return static_cast<int>(sim::TheWorld().hostDevices.refreshes.size());
}

void SetAdditionalSetting(const std::string &key, const std::string &value) {
    preparetest::SetAdditionalSetting(key, value);
}

hostsim::SnapItem &RevertJob::Add(const std::string &sourceDevice, const std::string &array,
                                  const std::string &volume, const std::string &snapshot,
                                  const std::string &path, KDUint64 groupId) {
    hostsim::ItemData data;
    data.sourceDevice = sourceDevice;
    data.arrayName = array;
    data.groupId = groupId;
    data.status = KDSO::SNAP_STATUS_SNAPPED;
    data.metadata[SM_MDT_SNAP_UUID] = {array + "|" + volume + "|" + snapshot + "|" + path};
    // Items live on the heap, so the reference returned here stays valid when later calls make the
    // vector grow.
    items_.push_back(std::make_unique<hostsim::SnapItem>(data));
    return *items_.back();
}

// The pointer array is rebuilt on each call, so repeated calls do not pile up entries and its
// length matches Count(). The array returned is good until the next call.
KDSO::SnapInfo **RevertJob::Items() {
    pointers_.clear();
    for (const auto &item : items_)
        pointers_.push_back(item.get());
    return pointers_.data();
}

int RevertJob::Revert() {
    return kdso_revertSnaps(Items(), Count(), &util);
}

std::vector<int> RevertJob::States() const {
    std::vector<int> states;
    for (const auto &item : items_)
        states.push_back(item->Status());
    return states;
}

} // namespace reverttest
