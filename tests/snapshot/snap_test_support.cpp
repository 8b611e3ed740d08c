/*
 * Fills the shared simulated world with two clusters and a 7-mode filer, then lets snap tests
 * adjust it, run a job against it and read back the results. BuildSnapWorld comes first, since the
 * other helpers expect its names, and it does not reset the world itself. Volume edits go through
 * EditVolume and list reads through FieldOf, both under the world lock. A Job collects prepared
 * devices, hands them to the snap call and reports their states.
 */
#include "snap_test_support.h"

#include "host/HostVocabulary.h"
#include "sim/Builder.h"
#include "sim/Counters.h"
#include "sim/Find.h"
#include "snapshot/backup/SnapDevices.h"

#include <map>
#include <stdexcept>

namespace snaptest {

void BuildSnapWorld() {
    sim::Builder builder;
    builder.Cluster("cl1")
        .Address("10.5.0.1")
        .Login("admin", "Cl1-Admin-Pass")
        .Version(9, 8)
        .Node("cl1-n1")
        .Aggregate("aggr1", "cl1-n1")
        .Vserver("svm1")
        .Login("vsadmin", "Svm1-Vs-Pass")
        .Lif("svm1-mgmt", "10.5.1.1", sim::Role::Management)
        .Register(21);
    // The builder still points at svm1 from the chain above, so these volumes land there. Each
    // LUN's contents name its origin, such as "volA/lun1 data", so the nine can be told apart.
    for (const char *volume : {"volA", "volB", "volC"}) {
        builder.Volume(volume);
        for (const char *lun : {"lun1", "lun2", "lun3"})
            builder.Lun(lun, 10 * sim::kGiB, std::string(volume) + "/" + lun + " data");
    }
    builder.Cluster("cl2")
        .Address("10.6.0.1")
        .Login("admin", "Cl2-Admin-Pass")
        .Version(9, 8)
        .Vserver("svm2")
        .Login("vsadmin", "Svm2-Vs-Pass")
        .Lif("svm2-mgmt", "10.6.1.1", sim::Role::Management)
        .Register(22)
        .Volume("volD")
        .Lun("lun1")
        .Lun("lun2")
        .Volume("volE")
        .Lun("lun1")
        .Lun("lun2");
    builder.Filer("fas7")
        .Address("10.7.0.1")
        .Login("root", "Fas7-Root-Pass")
        .Version(8, 2)
        .Register(23)
        .Volume("vol9")
        .Lun("lun1")
        .Lun("lun2");
}

namespace {

// A missing system and a missing volume end in the same exception. The reference points into the
// world, so the caller must already hold the lock.
sim::Volume &FindVolumeOf(const std::string &system, const std::string &volume) {
    sim::Vserver *unit = sim::FindSystem(sim::TheWorld(), system);
    sim::Volume *found = unit ? sim::FindVolume(*unit, volume) : nullptr;
    if (!found)
        throw std::logic_error("no volume " + volume + " on " + system);
    return *found;
}

} // namespace

void EditVolume(const std::string &system, const std::string &volume,
                const std::function<void(sim::Volume &)> &edit) {
    sim::Lock lock(sim::WorldMutex());
    edit(FindVolumeOf(system, volume));
}

void SetVersion(const std::string &array, int major, int minor) {
    sim::Lock lock(sim::WorldMutex());
    sim::Array *found = sim::FindArray(sim::TheWorld(), array);
    if (!found)
        throw std::logic_error("no array " + array);
    found->version.major = major;
    found->version.minor = minor;
}

namespace {

// One text field of each element of one of the volume's lists.
template <typename T>
std::vector<std::string> FieldOf(const std::string &system, const std::string &volume,
                                 std::vector<T> sim::Volume::*list, std::string T::*field) {
    // The lock covers the whole walk, and the texts are copied, so the result can be used after
    // the lock is released. The two member pointers choose the list and the field, for instance
    // snapshots and name.
    sim::Lock lock(sim::WorldMutex());
    std::vector<std::string> texts;
    for (const T &element : FindVolumeOf(system, volume).*list)
        texts.push_back(element.*field);
    return texts;
}

} // namespace

std::vector<std::string> SnapshotsOf(const std::string &system, const std::string &volume) {
    return FieldOf(system, volume, &sim::Volume::snapshots, &sim::Snapshot::name);
}

std::vector<std::string> LunPathsOf(const std::string &system, const std::string &volume) {
    return FieldOf(system, volume, &sim::Volume::luns, &sim::Lun::path);
}

void HoldSnapshotForLunClone(const std::string &system, const std::string &volume,
                             const std::string &snapshot) {
    EditVolume(system, volume, [&](sim::Volume &v) {
        v.snapshotCloneDependency = true;
        sim::Snapshot held;
        held.name = snapshot;
        // For volA the owner recorded is "/vol/volA/clone". Only this owner entry is made; no LUN
        // is added at that path.
        held.owners.push_back({sim::SnapshotOwnerKind::LunClone, "/vol/" + volume + "/clone"});
        v.snapshots.push_back(held);
    });
}

void SetRegInt(const std::string &name, int value) {
    sim::Lock lock(sim::WorldMutex());
    // Settings are kept as text under a pair of section and name, so 1 is stored as "1" and
    // replaces an earlier value.
    sim::TheWorld().settings.values[{"~Quillmark", name}] = std::to_string(value);
}

void SetAdditionalSetting(const std::string &key, const std::string &value) {
    sim::Lock lock(sim::WorldMutex());
    sim::TheWorld().product.additionalSettings[key] = value;
}

void AimAt(ManageONTAP &ontap, const std::string &system) {
    // These logins must match the ones BuildSnapWorld sets. A system outside the table, such as
    // svm2, makes at() throw.
    static const std::map<std::string, std::pair<std::string, std::string>> logins = {
        {"svm1", {"vsadmin", "Svm1-Vs-Pass"}},
        {"cl1", {"admin", "Cl1-Admin-Pass"}},
        {"fas7", {"root", "Fas7-Root-Pass"}}};
    ontap.SetFileServerName(system);
    ontap.SetLogin(logins.at(system).first);
    ontap.SetPassword(logins.at(system).second, false);
}

void AddSnapshots(const std::string &system, const std::string &volume, int count,
                  std::uint64_t sizeBytes) {
    EditVolume(system, volume, [&](sim::Volume &v) {
        for (int i = 0; i < count; ++i) {
            sim::Snapshot snapshot;
            // Numbering follows the volume's current snapshot count, not i, so a second call
            // carries on: with two snapshots present, a count of 3 adds old2, old3 and old4.
            snapshot.name = "old" + std::to_string(v.snapshots.size());
            snapshot.sizeBytes = sizeBytes;
            snapshot.createTime = sim::TheWorld().clock.nowMs / 1000;
            v.snapshots.push_back(snapshot);
        }
    });
}

int Calls(const std::string &method) {
    return sim::CallCount(method);
}

Job::Job(KDUint64 jobId) : m_util(jobId) {}

std::size_t Job::Add(const Device &device) {
    hostsim::ItemData data;
    data.arrayName = device.array;
    data.snapUUID = "SC_1001_7_" + std::to_string(m_items.size() + 1);
    // The first device gets UUID "SC_1001_7_1" and "/dev/sdb", the second "SC_1001_7_2" and
    // "/dev/sdc". The letters reach z at the 25th device, which is the limit for a job.
    data.sourceDevice = "/dev/sd" + std::string(1, static_cast<char>('b' + m_items.size()));
    data.status = KDSO::SNAP_STATUS_PREPARED;
    data.metadata[SM_MDT_SNAP_UUID] = {device.array + "|" + device.volume + "|" + device.snapshot +
                                       "|" + device.path};
    data.metadata[SM_MDT_CONNECT_TYPE] = {"MONTAP_CONNECT_HTTP"};
    data.metadata[SM_MDT_BUSY_SNAPS] = {"BUSY_SNAPS_NOT_PRESENT"};
    m_items.emplace_back(new hostsim::SnapItem(data));
    // Both vectors grow together, so an index means the same device in each. The items themselves
    // stay put on the heap, but the pointer array can move, so Items() should be fetched after the
    // last Add.
    m_pointers.push_back(m_items.back().get());
    return m_items.size() - 1;
}

void Job::Edit(std::size_t index, const std::function<void(hostsim::ItemData &)> &edit) {
    Item(index).Update(edit);
}

// Replaces the whole value list of that type with this single value, and creates the entry if
// there is none.
void Job::SetMetadata(std::size_t index, int type, const std::string &value) {
    Edit(index, [&](hostsim::ItemData &data) { data.metadata[type] = {value}; });
}

int Job::Snap() {
    return kdso_snapDevices(Items(), Count(), &m_util);
}

std::vector<int> Job::States() const {
    std::vector<int> states;
    for (const std::unique_ptr<hostsim::SnapItem> &item : m_items)
        states.push_back(item->Status());
    return states;
}

} // namespace snaptest
