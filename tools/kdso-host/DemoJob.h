// The demo's job: the host's utility object and one host item per source the job backs up
// (the machine's NetApp LUN devices, then the NFS exports and CIFS shares the world says the
// machine uses), kept from phase to phase the way the host keeps them in its database.
#pragma once
#include "DemoReport.h"
#include "PluginLibrary.h"

#include "hostsim/OSUtil.h"
#include "hostsim/SnapItem.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class DemoJob {
  public:
    explicit DemoJob(unsigned long long jobId);

    // Finds the job's sources in the world: refreshes the machine's bus and makes one item per
    // NetApp LUN device, plus one per NAS source the machine uses.
    void CollectSources();

    // The snapshot's location as the preparation wrote it (array|volume|snapshot|path).
    static constexpr int kSnapUuidMetadata = 6;

    // The job's items; only the LUN devices when lunsOnly (they come first).
    std::vector<hostsim::SnapItem *> Items(bool lunsOnly) const;
    // Calls a batch entry point over the items and reports each item into result; 0 without a
    // call when there are none.
    int RunBatch(const PluginLibrary &plugin, const char *entryPoint,
                 const std::vector<hostsim::SnapItem *> &items, PhaseResult &result);
    hostsim::OSUtil &Util() { return m_util; }
    unsigned long long JobId() const { return m_jobId; }

    // The item's snapshot location split at '|': system, volume, snapshot and path when the
    // preparation wrote one (fewer parts otherwise).
    static std::vector<std::string> Location(const hostsim::SnapItem &item);

    static std::vector<KDSO::SnapInfo *> HostObjects(const std::vector<hostsim::SnapItem *> &items);
    // One line per item: its source, state, error code and error text. A code and text the
    // item still carries from an earlier phase are marked as left from it; a state that differs
    // from the one last reported is marked as this phase's.
    void Report(const std::vector<hostsim::SnapItem *> &items, PhaseResult &result);

    // A share the demo made itself (for a CIFS mount), removed at the end of the demo.
    struct OwnShare {
        std::string array, vserver, name;
    };
    void NoteOwnShare(const OwnShare &share) { m_ownShares.push_back(share); }
    const std::vector<OwnShare> &OwnShares() const { return m_ownShares; }

    // The backup snapped the item: the host records its snapshot and asks the later phases
    // about it. The items of a list it records, and the others.
    void NoteSnapped(const hostsim::SnapItem *item) { m_snapped.insert(item); }
    std::vector<hostsim::SnapItem *>
    WithSnapshot(const std::vector<hostsim::SnapItem *> &items) const;
    std::vector<hostsim::SnapItem *>
    WithoutSnapshot(const std::vector<hostsim::SnapItem *> &items) const;
    static constexpr const char *kNoSnapshot = "the backup made no snapshot of it";
    // Adds a line per item the phase did not ask about, saying why.
    void ReportNotAsked(const std::vector<hostsim::SnapItem *> &items, const std::string &why,
                        PhaseResult &result);
    // Adds a line per item of the job the backup made no snapshot of (kNoSnapshot).
    void ReportUnsnapped(PhaseResult &result);

    // The names of the snapshots the job's items record (each once).
    std::vector<std::string> SnapshotNames() const;

  private:
    std::vector<hostsim::SnapItem *> Chosen(const std::vector<hostsim::SnapItem *> &items,
                                            bool snapped) const;

    // The error code and text an item carried after the phase that set them.
    struct ErrorMark {
        int code = 0;
        std::string text;
        std::string phase;
    };
    std::map<const hostsim::SnapItem *, ErrorMark> m_errors;
    // The state each item had when it was last reported.
    std::map<const hostsim::SnapItem *, int> m_states;
    std::vector<OwnShare> m_ownShares;
    std::set<const hostsim::SnapItem *> m_snapped;
    unsigned long long m_jobId;
    hostsim::OSUtil m_util;
    std::vector<std::unique_ptr<hostsim::SnapItem>> m_items;
    std::size_t m_lunItems = 0; // the LUN devices come first
};
