// The replication phase: the host's replication job for the backup's snapshots, mirrored over
// the world's relationships to the second cluster and the second 7-mode filer. Preparation
// chooses and reserves each relationship, the run transfers the snapshots.
#include "DemoJob.h"
#include "DemoPhases.h"

#include "mmdb/ReplicaDocuments.h"
#include "sim/World.h"

#include <memory>
#include <optional>

namespace {

constexpr int kSnapUuid = 6;
constexpr int kSourceSnapUuid = 82;
constexpr int kReplicationMetadata = 90;
constexpr int kSnapped = 5;
constexpr int kCopyId = 2; // the storage policy's mirror copy
constexpr int kAppId = 1;

std::int64_t ClockMs() {
    sim::Lock lock(sim::WorldMutex());
    return sim::TheWorld().clock.nowMs;
}

// One replication item per item the backup snapped, as the host hands them over.
std::vector<std::unique_ptr<hostsim::SnapItem>> ReplicationItems(DemoJob &job) {
    const std::string relationships = mmdb::ReplicaGroupListJson(kCopyId);
    const std::string mappings = mmdb::SvmMappingJson(kCopyId);
    std::vector<std::unique_ptr<hostsim::SnapItem>> items;
    for (hostsim::SnapItem *backup : job.WithSnapshot(job.Items(false))) {
        const hostsim::ItemData source = backup->Data();
        const std::optional<std::string> where = backup->Metadata(kSnapUuid);
        if (!where)
            continue; // the backup noted only items with their snapshot's location
        hostsim::ItemData data;
        data.sourceDevice = source.sourceDevice;
        data.arrayName = source.arrayName;
        data.arrayInfoText = source.arrayInfoText;
        data.metadata[kSourceSnapUuid] = {*where};
        data.values[25] = 5; // a mirror copy
        data.values[1] = kAppId;
        data.values[16] = kCopyId;
        data.values[31] = 1; // from the primary snapshot copy
        data.valuesJson[26] = relationships;
        data.valuesJson[27] = mappings;
        items.push_back(std::make_unique<hostsim::SnapItem>(data));
    }
    return items;
}

// "source -> destination" of the replication metadata.
std::string RelationshipOf(const std::optional<std::string> &metadata) {
    if (!metadata)
        return "no relationship";
    const std::string &text = *metadata;
    const std::string::size_type a = text.find('|');
    const std::string::size_type b = a == std::string::npos ? a : text.find('|', a + 1);
    const std::string::size_type c = b == std::string::npos ? b : text.find('|', b + 1);
    if (c == std::string::npos)
        return "no relationship";
    return text.substr(b + 1, c - b - 1) + " -> " + text.substr(a + 1, b - a - 1);
}

int Replicate(DemoJob &job, const PluginLibrary &plugin, PhaseResult &result) {
    std::vector<std::unique_ptr<hostsim::SnapItem>> owned = ReplicationItems(job);
    std::vector<hostsim::SnapItem *> items;
    for (auto &item : owned)
        items.push_back(item.get());
    bool relationships = false;
    {
        sim::Lock lock(sim::WorldMutex());
        relationships = !sim::TheWorld().relationships.empty();
    }
    if (items.empty() || !relationships) {
        result.items.push_back(
            NoteLine("-", items.empty() ? "no snapped item to replicate"
                                        : "the world has no SnapMirror or SnapVault relationship"));
        if (!items.empty())
            result.notCalled = "no relationship to replicate over";
        job.ReportUnsnapped(result);
        return 0;
    }
    PhaseResult prepared;
    job.RunBatch(plugin, "kdso_prepareRemoteSnaps", items, prepared);
    const std::int64_t start = ClockMs();
    const int code = job.RunBatch(plugin, "kdso_createRemoteSnaps", items, result);
    const std::string clock = std::to_string((ClockMs() - start) / 1000) + " s on the clock";
    for (std::size_t i = 0; i < items.size(); ++i) {
        const hostsim::ItemData data = items[i]->Data();
        std::string detail = RelationshipOf(items[i]->Metadata(kReplicationMetadata));
        if (data.status == kSnapped)
            detail += ", transfer done (" + clock + "), replica " +
                      items[i]->Metadata(kSnapUuid).value_or("");
        else
            detail += ", transfer failed";
        result.items[i].detail = detail;
    }
    job.ReportUnsnapped(result);
    return code;
}

const DemoPhaseRegistrar replicate("replicate", Replicate);

} // namespace
