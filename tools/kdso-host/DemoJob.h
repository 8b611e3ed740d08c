// The demo's job: the host's utility object and one host item per source the job backs up
// (the machine's NetApp LUN devices, an NFS export and a CIFS share of the world), kept from
// phase to phase the way the host keeps them in its database.
#pragma once
#include "DemoReport.h"
#include "PluginLibrary.h"

#include "hostsim/OSUtil.h"
#include "hostsim/SnapItem.h"

#include <memory>
#include <string>
#include <vector>

class DemoJob {
  public:
    explicit DemoJob(unsigned long long jobId);

    // Finds the job's sources in the world: refreshes the machine's bus and makes one item per
    // NetApp LUN device, plus the NAS sources of the world.
    void CollectSources();

    // Runs one phase; its result code, or -1 when the demo has no such phase.
    int Run(const PluginLibrary &plugin, const std::string &phase, PhaseResult &result);

  private:
    int Identify(const PluginLibrary &plugin, PhaseResult &result);
    // A batch entry point over every item of the job; with showSnapshots each item shows the
    // snapshot it is now kept in.
    int RunBatch(const PluginLibrary &plugin, const char *entryPoint, PhaseResult &result,
                 bool showSnapshots);
    // The job's items; only the LUN devices when lunsOnly.
    std::vector<hostsim::SnapItem *> Items(bool lunsOnly) const;
    static std::vector<KDSO::SnapInfo *> HostObjects(const std::vector<hostsim::SnapItem *> &items);
    static void Report(const std::vector<hostsim::SnapItem *> &items, PhaseResult &result);

    unsigned long long m_jobId;
    hostsim::OSUtil m_util;
    std::vector<std::unique_ptr<hostsim::SnapItem>> m_items;
    std::size_t m_lunItems = 0; // the LUN devices come first
};
