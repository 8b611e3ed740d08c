// The end of the snapshots' life: a reconcile after an administrator removed one snapshot
// behind the plug-in's back, then the deletion of every snapshot the host still records (the
// replication relationships based on them released first).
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

// The last item whose snapshot no other item shares: its removal touches one item only.
hostsim::SnapItem *LoneSnapshotItem(const std::vector<hostsim::SnapItem *> &items) {
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        const std::optional<Where> where = WhereOf(**it);
        if (!where)
            continue;
        const auto sharing = std::count_if(items.begin(), items.end(), [&](hostsim::SnapItem *o) {
            const std::optional<Where> other = WhereOf(*o);
            return other && SameSnapshot(*other, *where);
        });
        if (sharing == 1)
            return *it;
    }
    return nullptr;
}

// Removes the snapshot from its volume, as an administrator on the array would.
bool RemoveBehindTheBack(const Where &where) {
    sim::Lock lock(sim::WorldMutex());
    sim::Vserver *system = sim::FindSystem(sim::TheWorld(), where.array);
    sim::Volume *volume = system ? sim::FindVolume(*system, where.volume) : nullptr;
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
    hostsim::SnapItem *removed = LoneSnapshotItem(items);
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
    return code;
}

// Releases the relationships whose base is one of the job's snapshots, as an administrator
// does before retiring the backups (the replicas stay where they are); one line each.
void ReleaseReplication(const std::vector<hostsim::SnapItem *> &items, PhaseResult &result) {
    std::vector<Where> snapshots;
    for (hostsim::SnapItem *item : items)
        if (const std::optional<Where> where = WhereOf(*item))
            snapshots.push_back(*where);
    sim::Lock lock(sim::WorldMutex());
    sim::World &world = sim::TheWorld();
    for (auto it = world.relationships.begin(); it != world.relationships.end();) {
        const sim::Relationship &r = *it;
        const bool ours = std::any_of(snapshots.begin(), snapshots.end(), [&](const Where &w) {
            return sim::SameName(w.array, r.source.system) && w.volume == r.source.volume &&
                   w.snapshot == r.baseSnapshot;
        });
        if (!ours) {
            ++it;
            continue;
        }
        if (sim::Vserver *unit = sim::FindSystem(world, r.source.system))
            if (sim::Volume *volume = sim::FindVolume(*unit, r.source.volume))
                for (sim::Snapshot &snapshot : volume->snapshots)
                    snapshot.owners.erase(std::remove_if(snapshot.owners.begin(),
                                                         snapshot.owners.end(),
                                                         [&](const sim::SnapshotOwner &owner) {
                                                             return owner.name == r.id;
                                                         }),
                                          snapshot.owners.end());
        result.items.push_back(
            PhaseItem{r.source.system + ":" + r.source.volume + " -> " + r.destination.system +
                          ":" + r.destination.volume,
                      0, 0, "relationship released on the array before the deletion", "-", "", ""});
        it = world.relationships.erase(it);
    }
}

int Delete(DemoJob &job, const PluginLibrary &plugin, PhaseResult &result) {
    // The host dropped the records of snapshots no longer on the array.
    std::vector<hostsim::SnapItem *> recorded, dropped;
    for (hostsim::SnapItem *item : job.WithSnapshot(job.Items(false)))
        (item->Status() == kNotOnArray ? dropped : recorded).push_back(item);
    PhaseResult released;
    ReleaseReplication(recorded, released);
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
