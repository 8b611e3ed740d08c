// The end of the snapshots' life: a reconcile after an administrator removed one snapshot
// behind the plug-in's back (one that no relationship holds, or else releasing the
// relationships based on it first, as the array wants), then the deletion of every snapshot
// the host still records (the replication relationships based on them released first).
#include "DemoJob.h"
#include "DemoPhases.h"

#include "sim/Find.h"
#include "sim/World.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

constexpr int kNotOnArray = 24;
constexpr int kDeleted = 20;

// The item's snapshot location, split into array, volume and snapshot.
struct Where {
    std::string array, volume, snapshot;
};

std::optional<Where> WhereOf(const hostsim::SnapItem &item) {
    const std::vector<std::string> parts = DemoJob::Location(item);
    if (parts.size() < 4)
        return std::nullopt;
    return Where{parts[0], parts[1], parts[2]};
}

bool SameSnapshot(const Where &x, const Where &y) {
    return x.array == y.array && x.volume == y.volume && x.snapshot == y.snapshot;
}

// The items whose snapshot no other item shares (its removal touches one item only), the last
// first.
std::vector<hostsim::SnapItem *> LoneSnapshotItems(const std::vector<hostsim::SnapItem *> &items) {
    std::vector<hostsim::SnapItem *> lone;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        const std::optional<Where> where = WhereOf(**it);
        if (!where)
            continue;
        const auto sharing = std::count_if(items.begin(), items.end(), [&](hostsim::SnapItem *o) {
            const std::optional<Where> other = WhereOf(*o);
            return other && SameSnapshot(*other, *where);
        });
        if (sharing == 1)
            lone.push_back(*it);
    }
    return lone;
}

// Whether the relationship's base on its source is the snapshot.
bool BasedOn(const sim::Relationship &r, const Where &where) {
    return sim::SameName(where.array, r.source.system) && where.volume == r.source.volume &&
           where.snapshot == r.baseSnapshot;
}

// The snapshot's volume, or null (world lock held).
sim::Volume *VolumeOf(sim::World &world, const Where &where) {
    sim::Vserver *system = sim::FindSystem(world, where.array);
    return system ? sim::FindVolume(*system, where.volume) : nullptr;
}

// The snapshot on its volume, or null (world lock held).
sim::Snapshot *SnapshotAt(sim::World &world, const Where &where) {
    sim::Volume *volume = VolumeOf(world, where);
    if (!volume)
        return nullptr;
    for (sim::Snapshot &snapshot : volume->snapshots)
        if (snapshot.name == where.snapshot)
            return &snapshot;
    return nullptr;
}

// What keeps the snapshot from an administrator's removal: relationships based on it, which
// the administrator may release first, and anything else (a clone), which the array refuses.
struct Holders {
    bool relationship = false;
    bool other = false;
};

Holders HoldersOf(const Where &where) {
    sim::Lock lock(sim::WorldMutex());
    sim::World &world = sim::TheWorld();
    Holders holders;
    holders.relationship =
        std::any_of(world.relationships.begin(), world.relationships.end(),
                    [&](const sim::Relationship &r) { return BasedOn(r, where); });
    if (const sim::Snapshot *snapshot = SnapshotAt(world, where))
        for (const sim::SnapshotOwner &owner : snapshot->owners)
            holders.other = holders.other || (owner.kind != sim::SnapshotOwnerKind::SnapMirror &&
                                              owner.kind != sim::SnapshotOwnerKind::SnapVault);
    return holders;
}

// The item whose snapshot the administrator removes: the last lone one that nothing holds,
// else the last that only relationships hold (released first); null when every one is held
// by more.
hostsim::SnapItem *ItemToRemove(const std::vector<hostsim::SnapItem *> &items) {
    const std::vector<hostsim::SnapItem *> lone = LoneSnapshotItems(items);
    for (bool allowRelationships : {false, true})
        for (hostsim::SnapItem *item : lone) {
            const Holders holders = HoldersOf(*WhereOf(*item));
            if (!holders.other && (allowRelationships || !holders.relationship))
                return item;
        }
    return nullptr;
}

// Releases the relationships based on one of the snapshots, as an administrator does (the
// replicas stay where they are); one note line each, saying why.
void ReleaseRelationships(const std::vector<Where> &snapshots, const std::string &why,
                          PhaseResult &result) {
    sim::Lock lock(sim::WorldMutex());
    sim::World &world = sim::TheWorld();
    for (auto it = world.relationships.begin(); it != world.relationships.end();) {
        const sim::Relationship &r = *it;
        const auto base = std::find_if(snapshots.begin(), snapshots.end(),
                                       [&](const Where &w) { return BasedOn(r, w); });
        if (base == snapshots.end()) {
            ++it;
            continue;
        }
        if (sim::Snapshot *snapshot = SnapshotAt(world, *base))
            snapshot->owners.erase(
                std::remove_if(snapshot->owners.begin(), snapshot->owners.end(),
                               [&](const sim::SnapshotOwner &owner) { return owner.name == r.id; }),
                snapshot->owners.end());
        result.items.push_back(NoteLine(r.source.system + ":" + r.source.volume + " -> " +
                                            r.destination.system + ":" + r.destination.volume,
                                        "relationship released on the array " + why));
        it = world.relationships.erase(it);
    }
}

// Removes the snapshot from its volume, as an administrator on the array would.
bool RemoveBehindTheBack(const Where &where) {
    sim::Lock lock(sim::WorldMutex());
    sim::Volume *volume = VolumeOf(sim::TheWorld(), where);
    if (!volume)
        return false;
    std::vector<sim::Snapshot> &snapshots = volume->snapshots;
    const auto found =
        std::find_if(snapshots.begin(), snapshots.end(),
                     [&](const sim::Snapshot &s) { return s.name == where.snapshot; });
    if (found == snapshots.end())
        return false;
    snapshots.erase(found);
    return true;
}

// The last line with words that the phase logged for the item (after the first `before`
// lines), else "".
std::string NewLastLogLine(const hostsim::SnapItem &item, std::size_t before) {
    const std::vector<hostsim::LogLine> logs = item.Logs();
    for (std::size_t i = logs.size(); i > before; --i)
        if (std::any_of(logs[i - 1].text.begin(), logs[i - 1].text.end(),
                        [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }))
            return logs[i - 1].text;
    return std::string();
}

int Reconcile(DemoJob &job, const PluginLibrary &plugin, PhaseResult &result) {
    const std::vector<hostsim::SnapItem *> items = job.WithSnapshot(job.Items(false));
    hostsim::SnapItem *removed = ItemToRemove(items);
    PhaseResult released;
    if (removed)
        ReleaseRelationships({*WhereOf(*removed)},
                             "before the administrator removed its base snapshot", released);
    if (removed && !RemoveBehindTheBack(*WhereOf(*removed)))
        removed = nullptr;
    std::vector<std::size_t> logged;
    for (const hostsim::SnapItem *item : items)
        logged.push_back(item->Logs().size());
    const int code = job.RunBatch(plugin, "kdso_reconcileSnaps", items, result);
    for (std::size_t i = 0; i < items.size(); ++i) {
        PhaseItem &line = result.items[i];
        const std::string logLine = NewLastLogLine(*items[i], logged[i]);
        // A code this phase set says the snapshot was not checked (its reason is shown below).
        const bool unchecked =
            line.leftFrom.empty() && (line.errorCode != 0 || !line.errorText.empty());
        line.detail = line.state == kNotOnArray ? "no longer on the array"
                      : unchecked               ? "not checked"
                                                : "found on the array";
        if (items[i] == removed)
            line.detail += " (removed on the array behind the plug-in's back)";
        else if (line.state != kNotOnArray && !unchecked && !logLine.empty())
            line.detail = logLine;
    }
    job.ReportUnsnapped(result);
    result.items.insert(result.items.begin(), released.items.begin(), released.items.end());
    return code;
}

int Delete(DemoJob &job, const PluginLibrary &plugin, PhaseResult &result) {
    // The host dropped the records of snapshots no longer on the array.
    std::vector<hostsim::SnapItem *> recorded, dropped;
    for (hostsim::SnapItem *item : job.WithSnapshot(job.Items(false)))
        (item->Status() == kNotOnArray ? dropped : recorded).push_back(item);
    // As an administrator does before retiring the backups.
    std::vector<Where> snapshots;
    for (hostsim::SnapItem *item : recorded)
        if (const std::optional<Where> where = WhereOf(*item))
            snapshots.push_back(*where);
    PhaseResult released;
    ReleaseRelationships(snapshots, "before the deletion", released);
    const int code = job.RunBatch(plugin, "kdso_deleteSnaps", recorded, result);
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        PhaseItem &line = result.items[i];
        const std::optional<std::string> where = recorded[i]->Metadata(DemoJob::kSnapUuidMetadata);
        line.detail =
            (line.state == kDeleted ? "deleted " : "not deleted ") + where.value_or(std::string());
    }
    job.ReportNotAsked(dropped, "the host dropped its records after the reconcile", result);
    job.ReportUnsnapped(result);
    result.items.insert(result.items.begin(), released.items.begin(), released.items.end());
    return code;
}

const DemoPhaseRegistrar reconcile("reconcile", Reconcile);
const DemoPhaseRegistrar deleteSnaps("delete", Delete);

} // namespace
