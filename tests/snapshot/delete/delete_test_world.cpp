/*
 * Builds a simulated world of arrays and management servers, changes it behind the product code's
 * back, and runs batches of items through kdso_deleteSnaps and kdso_reconcileSnaps. A test builds
 * the world, adds items to a Job, optionally disturbs the world, runs the job, then reads the
 * items' states and what the world still holds. The world is one global object shared by all
 * helpers, so code that reads or edits it directly holds sim::WorldMutex. A Job keeps its own
 * items and refers to the world only by name, through the strings in their metadata.
 */
#include "delete_test_world.h"

#include "host/HostVocabulary.h"
#include "sim/Builder.h"
#include "sim/Counters.h"
#include "sim/Find.h"
#include "sim/World.h"
#include "snapshot/delete/DeleteSnaps.h"
#include "snapshot/delete/ReconcileSnaps.h"

#include <stdexcept>

namespace deletetest {

namespace {

void SnapshotsBk(sim::Builder &builder) {
    builder.Snapshot("bk1").Snapshot("bk2");
}

// Returns a reference into the world and takes no lock, so the caller must hold the world mutex
// for as long as it uses the result. An unknown system or volume throws, so a misspelt name fails
// the test at once.
sim::Volume &VolumeOf(const std::string &system, const std::string &volume) {
    sim::Vserver *unit = sim::FindSystem(sim::TheWorld(), system);
    sim::Volume *found = unit ? sim::FindVolume(*unit, volume) : nullptr;
    if (!found)
        throw std::logic_error("no volume " + volume + " on " + system);
    return *found;
}

sim::ManagementServer &ServerOf(const std::string &name) {
    sim::ManagementServer *server = sim::FindServer(sim::TheWorld(), name);
    if (!server)
        throw std::logic_error("no server " + name);
    return *server;
}

} // namespace

// Each chained call applies to what the builder opened last, so the order of the statements
// decides where a volume, snapshot or registration lands.
void BuildDeleteWorld() {
    sim::ResetWorld();
    sim::Builder b;
    b.Cluster("cl1").Address("10.5.0.1").Login("admin", "Cl1-Admin-Pass").Version(9, 8);
    b.Vserver("svm1")
        .Login("vsadmin", "Svm1-Vs-Pass")
        .Lif("svm1-mgmt", "10.5.1.1", sim::Role::Management);
    b.Register(21).Volume("volA").Lun("lun1").Lun("lun2");
    SnapshotsBk(b);
    b.Volume("volB").Lun("lun1");
    SnapshotsBk(b);
    b.Cluster("cl2").Address("10.6.0.1").Login("admin", "Cl2-Admin-Pass").Version(9, 8);
    b.Vserver("svm2")
        .Login("vsadmin", "Svm2-Vs-Pass")
        .Lif("svm2-mgmt", "10.6.1.1", sim::Role::Management);
    b.Register(22).Volume("volS").Lun("lun1").Snapshot("bk1").Snapshot("bk2");
    b.Volume("volM").Lun("lun1");
    b.Filer("fas7").Address("10.7.0.1").Login("root", "Fas7-Root-Pass").Version(8, 2);
    b.Register(23).Volume("vol9").Lun("lun1");
    SnapshotsBk(b);
    b.Snapshot("base");
    b.Filer("fas7b").Address("10.8.0.1").Login("root", "Fas7b-Root-Pass").Version(8, 2);
    b.Register(24).Volume("volV").Snapshot("bk1").Snapshot("base");
    b.Relationship(1, sim::Endpoint{"fas7", "vol9", ""}, sim::Endpoint{"fas7b", "volV", ""},
                   "base");
    b.Ocum("ocum1").Login("ocumadmin", "Ocum1-Pass-9").Register(31);
    b.Backup(201, "dsC", sim::BackupLocation{true, "svm2", "volS", "bk1", "/vol/volS/lun1"});
    {
        // This edits the world directly, so it takes the lock, and the block releases it before
        // the builder is used again. The last backup here is 201, just added; its member pairs the
        // primary LUN with the secondary one.
        sim::Lock lock(sim::WorldMutex());
        b.CurrentServer().backups.back().members.push_back(
            sim::BackupMember{"svm1:/vol/volA/lun1", "bk1", "svm2:/vol/volS/lun1"});
    }
    // The server records daily.bk2 while volS itself holds bk2, so the full name matches no
    // snapshot there and only the part after the dot does.
    b.Backup(202, "dsC", sim::BackupLocation{true, "svm2", "volS", "daily.bk2", "/vol/volS/lun1"});
    b.Dfm("dfm1").Login("dfmadmin", "Dfm1-Pass-8").Register(32);
    // These backups carry no location; an item's own metadata says which snapshot on fas7 they
    // belong to.
    for (int id : {101, 102, 103})
        b.Backup(id, "ds7", sim::BackupLocation());
}

std::vector<std::string> SnapshotsOf(const std::string &system, const std::string &volume) {
    sim::Lock lock(sim::WorldMutex());
    std::vector<std::string> names;
    for (const sim::Snapshot &snapshot : VolumeOf(system, volume).snapshots)
        names.push_back(snapshot.name);
    return names;
}

void RemoveSnapshot(const std::string &system, const std::string &volume,
                    const std::string &snapshot) {
    sim::Lock lock(sim::WorldMutex());
    std::vector<sim::Snapshot> &snapshots = VolumeOf(system, volume).snapshots;
    for (auto it = snapshots.begin(); it != snapshots.end(); ++it)
        if (it->name == snapshot) {
            // Erasing invalidates the iterator, so the function returns at once. Reaching the end
            // of the loop means nothing matched, and that throws.
            snapshots.erase(it);
            return;
        }
    throw std::logic_error("no snapshot " + snapshot);
}

void SetVolumeOffline(const std::string &system, const std::string &volume) {
    sim::Lock lock(sim::WorldMutex());
    VolumeOf(system, volume).state = sim::VolumeState::Offline;
}

std::vector<int> BackupsOf(const std::string &server) {
    sim::Lock lock(sim::WorldMutex());
    std::vector<int> ids;
    for (const sim::BackupInstance &backup : ServerOf(server).backups)
        ids.push_back(backup.id);
    return ids;
}

std::set<std::string> MarkedOn(const std::string &server) {
    sim::Lock lock(sim::WorldMutex());
    return ServerOf(server).markedSnapshots;
}

void SetUnreachable(const std::string &array) {
    sim::Lock lock(sim::WorldMutex());
    sim::FindArray(sim::TheWorld(), array)->reachable = false;
}

void SetWrongPassword(const std::string &system) {
    sim::Lock lock(sim::WorldMutex());
    sim::Array *array = nullptr;
    sim::Vserver *unit = sim::FindSystem(sim::TheWorld(), system, &array);
    // A vserver of a cluster has its own login, so for svm1 only that password changes and the one
    // of cl1 stays valid. For a 7-mode filer such as fas7 the login belongs to the array.
    if (array->mode == sim::Mode::Cluster)
        unit->password = "changed-on-the-array";
    else
        array->password = "changed-on-the-array";
}

void MoveOcumBackup(const std::string &system, const std::string &volume) {
    // RemoveSnapshot takes the world lock itself, so it runs before this function takes it. It
    // throws when volS has no bk1, so a second move needs a freshly built world.
    RemoveSnapshot("svm2", "volS", "bk1");
    sim::Lock lock(sim::WorldMutex());
    sim::Volume &target = VolumeOf(system, volume);
    if (!sim::FindSnapshot(target, "bk1")) {
        sim::Snapshot moved;
        moved.name = "bk1";
        target.snapshots.push_back(moved);
    }
    // Backup 201 is the first one added to ocum1, hence front(). Only its location is replaced;
    // its member list stays.
    ServerOf("ocum1").backups.front().location =
        sim::BackupLocation{true, system, volume, "bk1", "/vol/" + volume + "/lun1"};
}

int Calls(const std::string &method, const std::string &system) {
    return sim::CallCount(method, system);
}

int CountItemLogs(hostsim::SnapItem &item, const std::string &text) {
    int count = 0;
    for (const hostsim::LogLine &line : item.Logs())
        count += line.text == text ? 1 : 0;
    return count;
}

Job::Job(KDUint64 jobId) : m_util(jobId) {}

std::size_t Job::AddItem(hostsim::ItemData data) {
    // The letter comes from the number of items already held: the first item gets /dev/sdb, the
    // third /dev/sdd. This keeps the devices of a batch distinct up to /dev/sdz.
    data.sourceDevice = "/dev/sd" + std::string(1, static_cast<char>('b' + m_items.size()));
    data.status = KDSO::SNAP_STATUS_SNAPPED;
    m_items.emplace_back(new hostsim::SnapItem(data));
    // The raw pointer stays valid when m_items grows, because the vector moves the unique_ptr and
    // not the item it owns.
    m_pointers.push_back(m_items.back().get());
    return m_items.size() - 1;
}

std::size_t Job::Add(const std::string &array, const std::string &volume,
                     const std::string &snapshot, const std::string &path) {
    hostsim::ItemData data;
    data.arrayName = array;
    // The four parts are joined by bars, for example svm1|volA|bk1|/vol/volA/lun1.
    data.metadata[SM_MDT_SNAP_UUID] = {array + "|" + volume + "|" + snapshot + "|" + path};
    return AddItem(data);
}

std::size_t Job::AddDfm(const std::string &snapshot, const std::vector<int> &instances) {
    hostsim::ItemData data;
    data.arrayName = "fas7";
    data.metadata[SM_MDT_SNAP_UUID] = {"fas7|vol9|" + snapshot + "|/vol/vol9/lun1"};
    // Each instance becomes its own metadata value: {101, 102} gives "101" and "102" on one item.
    for (int id : instances)
        data.metadata[SM_MDT_EXT_BACKUP_INSTANCE].push_back(std::to_string(id));
    data.metadata[SM_MDT_DFM_DATASET_ID] = {"ds7"};
    data.metadata[SM_MDT_DFM_CONTROL_HOST_ID] = {"32"};
    return AddItem(data);
}

// The item names both copies: the primary on svm1:volA and the secondary on svm2:volS. Ids 31 and
// 21 are the registrations of ocum1 and svm1. The instance is 201 whatever the snapshot, so a test
// for backup 202 must change it with Edit.
std::size_t Job::AddOcumSecondary(const std::string &snapshot, const std::string &path) {
    hostsim::ItemData data;
    data.arrayName = "svm2";
    data.optionWord = SNAP_OPTIONS_SECONDARY_COPY;
    data.metadata[SM_MDT_SNAP_UUID] = {"svm1|volA|" + snapshot + "|/vol/volA/lun1"};
    data.metadata[SM_MDT_COPY_UUID] = {"svm2|volS|" + snapshot + "|" + path};
    data.metadata[SM_MDT_EXT_BACKUP_INSTANCE] = {"201"};
    data.metadata[SM_MDT_DFM_DATASET_ID] = {"dsC"};
    data.metadata[SM_MDT_DFM_CONTROL_HOST_ID] = {"31"};
    data.metadata[SM_MDT_PRIMARY_CONTROL_HOST_ID] = {"21"};
    return AddItem(data);
}

// An index outside the batch throws, since Item looks it up with at().
void Job::Edit(std::size_t index, const std::function<void(hostsim::ItemData &)> &edit) {
    Item(index).Update(edit);
}

int Job::Delete() {
    // The items go in the order they were added. The count is narrowed to 16 bits, so a batch may
    // hold at most 32767 items.
    return kdso_deleteSnaps(m_pointers.data(), static_cast<std::int16_t>(m_pointers.size()),
                            &m_util);
}

int Job::Reconcile() {
    return kdso_reconcileSnaps(m_pointers.data(), static_cast<std::int16_t>(m_pointers.size()),
                               &m_util);
}

// Position i belongs to the item whose Add call returned i, so a test can compare the whole vector
// with an expected one.
std::vector<int> Job::States() const {
    std::vector<int> states;
    for (const auto &item : m_items)
        states.push_back(item->Status());
    return states;
}

std::vector<int> Job::ErrorCodes() const {
    std::vector<int> codes;
    for (const auto &item : m_items)
        codes.push_back(item->ErrorCode());
    return codes;
}

} // namespace deletetest
