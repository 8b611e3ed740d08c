// A fault sweep of backup: identification, preparation and snapshot run once cleanly, counting
// the array calls, then once for every k with the k-th array call failing. After each run no
// item may be told a success it did not have: the result is 0 only when every item was
// snapped, every item not snapped carries a failure state and a reason, every item snapped has
// its snapshot on the array, and no LUN stays moved.
#include "host/EntryFrame.h"
#include "host/HostVocabulary.h"
#include "hostsim/OSUtil.h"
#include "hostsim/SnapItem.h"
#include "identify/IdentifyEntryPoints.h"
#include "identify/SnapLocation.h"
#include "sim/Builder.h"
#include "sim/DefaultWorld.h"
#include "sim/Faults.h"
#include "sim/Find.h"
#include "sim/HostDevices.h"
#include "sim/World.h"
#include "snapshot/backup/PrepareDevices.h"
#include "snapshot/backup/SnapDevices.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The default world's NAS sources of the machine (identifier strings as the host writes them).
const char *const kNasSources[] = {
    "{lunuuid:\\/vol_nfs,type:nfs,targethostname:svm1}",
    "{lunuuid:\\\\UNC-NT_svm2\\\\share1,type:unc}",
    "{lunuuid:\\/vol\\/vol7b,type:nfs,targethostname:filer7}",
};

const char *const kCloneLun = "/vol/vol_lun/lun_db_clone";

// The default world, and the same with a LUN the product cloned from lun_db earlier: its
// device is backed up as a snapshot of the clone.
void BuildWorld(bool withCloneDevice) {
    sim::ResetWorld();
    sim::Lock lock(sim::WorldMutex());
    sim::BuildDefaultWorld();
    if (withCloneDevice)
        sim::Builder()
            .Cluster("cluster1")
            .Vserver("svm1")
            .Volume("vol_lun")
            .Lun("lun_db_clone", 100 * sim::kGiB, "clone blocks v1")
            .Map("client1_iscsi", 2);
    sim::RefreshHostDevices(sim::TheWorld());
}

// The job as the host would hand it: every NetApp LUN device of the machine (with its
// inquiry data), then the NAS sources.
class SweepJob {
  public:
    explicit SweepJob(bool withCloneDevice) : m_withClone(withCloneDevice) {
        std::vector<std::string> devices;
        {
            sim::Lock lock(sim::WorldMutex());
            devices = sim::ListHostDevices(sim::TheWorld(), "NetApp");
        }
        for (const std::string &device : devices)
            Add(LunItem(device));
        luns = items.size();
        for (const char *source : kNasSources) {
            hostsim::ItemData data;
            data.sourceDevice = source;
            Add(data);
        }
    }

    std::vector<KDSO::SnapInfo *> Objects(std::size_t count) const {
        std::vector<KDSO::SnapInfo *> objects;
        for (std::size_t i = 0; i < count; ++i)
            objects.push_back(items[i].get());
        return objects;
    }

    // Identification of the LUN devices, preparation and snapshot of all; the snapshot's
    // result.
    int Run() {
        std::vector<KDSO::SnapInfo *> lunObjects = Objects(luns);
        kdso_processVPDInfo(lunObjects.data(), static_cast<std::int16_t>(luns), &util);
        if (m_withClone)
            MarkCloneDevice();
        std::vector<KDSO::SnapInfo *> all = Objects(items.size());
        const auto count = static_cast<std::int16_t>(all.size());
        kdso_prepareDevices(all.data(), count, &util);
        return kdso_snapDevices(all.data(), count, &util);
    }

    hostsim::OSUtil util{4242};
    std::vector<std::unique_ptr<hostsim::SnapItem>> items;
    std::size_t luns = 0;

  private:
    // The host knows the clone LUN's device as a clone of lun_db, made from an earlier snapshot.
    void MarkCloneDevice() {
        for (std::size_t i = 0; i < luns; ++i)
            if (items[i]->Data().lunPath == kCloneLun)
                items[i]->Update([](hostsim::ItemData &data) {
                    data.optionBits |= SNAP_OPT_PRODUCT_CLONE;
                    data.arrayName = "svm1";
                    data.metadata[SM_MDT_SNAP_UUID] = {
                        "svm1|vol_lun|nightly_1700000000|/vol/vol_lun/lun_db"};
                });
    }

    static hostsim::ItemData LunItem(const std::string &device) {
        hostsim::ItemData data;
        data.sourceDevice = device;
        std::vector<std::uint8_t> inquiry;
        std::string error;
        sim::Lock lock(sim::WorldMutex());
        if (sim::StandardInquiry(sim::TheWorld(), device, inquiry, error)) {
            inquiry.resize(256, 0);
            data.inquiry[0] = std::vector<unsigned char>(inquiry.begin(), inquiry.end());
        }
        return data;
    }

    bool m_withClone;

    void Add(const hostsim::ItemData &data) {
        items.push_back(std::make_unique<hostsim::SnapItem>(data));
        const std::string requestId = "SC_4242_7_" + std::to_string(items.size());
        items.back()->Update([&](hostsim::ItemData &d) { d.snapUUID = requestId; });
        items.back()->AttachOSUtil(&util);
    }
};

// Every LUN path of the world, sorted.
std::set<std::string> LunPaths() {
    std::set<std::string> paths;
    sim::Lock lock(sim::WorldMutex());
    for (const sim::Array &array : sim::TheWorld().arrays)
        for (const sim::Vserver &vserver : array.vservers)
            for (const sim::Volume &volume : vserver.volumes)
                for (const sim::Lun &lun : volume.luns)
                    paths.insert(vserver.name + ":" + lun.path);
    return paths;
}

bool SnapshotExists(const std::string &system, const std::string &volumeName,
                    const std::string &snapshot) {
    sim::Lock lock(sim::WorldMutex());
    sim::Vserver *unit = sim::FindSystem(sim::TheWorld(), system);
    sim::Volume *volume = unit ? sim::FindVolume(*unit, volumeName) : nullptr;
    return volume && sim::FindSnapshot(*volume, snapshot);
}

// The rules of the sweep over one finished run; every broken rule as a line.
std::vector<std::string> BrokenRules(const SweepJob &job, int result,
                                     const std::set<std::string> &lunsBefore) {
    std::vector<std::string> broken;
    bool allSnapped = true;
    for (std::size_t i = 0; i < job.items.size(); ++i) {
        const hostsim::ItemData data = job.items[i]->Data();
        const std::string who = "item " + std::to_string(i + 1) + " (" + data.sourceDevice + ")";
        if (data.status != KDSO::SNAP_STATUS_SNAPPED) {
            allSnapped = false;
            if (data.status != KDSO::SNAP_STATUS_SNAP_FAILED &&
                data.status != KDSO::SNAP_STATUS_PREPARE_FAILED)
                broken.push_back(who + " not snapped and left in state " +
                                 std::to_string(data.status));
            if (data.errorCode == 0 || data.errorText.empty())
                broken.push_back(who + " not snapped without a reason");
            continue;
        }
        const std::optional<std::string> location = job.items[i]->Metadata(SM_MDT_SNAP_UUID);
        std::string array, volume, snapshot, path;
        if (!location || !ParseUniqueId(0, location->c_str(), array, volume, snapshot, path) ||
            !SnapshotExists(array, volume, snapshot))
            broken.push_back(who + " snapped at a snapshot the array does not hold: " +
                             location.value_or("<none>"));
    }
    if (result == kResultAllSucceeded && !allSnapped)
        broken.push_back("result 0 though not every item was snapped");
    if (LunPaths() != lunsBefore)
        broken.push_back("the LUNs do not lie where they lay before the job");
    return broken;
}

struct CleanRun {
    std::vector<sim::CallRecord> calls;
    std::set<std::string> luns;
};

CleanRun RunCleanly(bool withCloneDevice) {
    BuildWorld(withCloneDevice);
    CleanRun clean;
    clean.luns = LunPaths();
    SweepJob job(withCloneDevice);
    EXPECT_EQ(kResultAllSucceeded, job.Run());
    EXPECT_TRUE(BrokenRules(job, kResultAllSucceeded, clean.luns).empty());
    sim::Lock lock(sim::WorldMutex());
    clean.calls = sim::TheWorld().counters.log;
    return clean;
}

class FaultSweep : public ::testing::TestWithParam<bool> {};

TEST_P(FaultSweep, NoRunTellsASuccessItDidNotHave) {
    const bool withCloneDevice = GetParam();
    const CleanRun clean = RunCleanly(withCloneDevice);
    ASSERT_FALSE(clean.calls.empty());

    int runs = 0, fired = 0;
    std::vector<std::string> broken;
    for (std::size_t k = 1; k <= clean.calls.size(); ++k) {
        // The k-th call of the clean run is the n-th call of its method: the runs are the same
        // up to it.
        const std::string &method = clean.calls[k - 1].method;
        int nth = 0;
        for (std::size_t i = 0; i < k; ++i)
            nth += clean.calls[i].method == method ? 1 : 0;
        BuildWorld(withCloneDevice);
        sim::FailNth(method, nth, 13, "injected fault");
        SweepJob job(withCloneDevice);
        const int result = job.Run();
        ++runs;
        {
            sim::Lock lock(sim::WorldMutex());
            fired += sim::TheWorld().faults.rules.front().fired;
        }
        for (const std::string &line : BrokenRules(job, result, clean.luns))
            broken.push_back("call " + std::to_string(k) + " (" + method + " #" +
                             std::to_string(nth) + "): " + line);
    }
    std::printf("[ sweep    ] %s: %zu array calls, %d runs, %d faults fired, %zu rules broken\n",
                withCloneDevice ? "with a clone device" : "default world", clean.calls.size(), runs,
                fired, broken.size());
    std::ostringstream all;
    for (const std::string &line : broken)
        all << line << "\n";
    EXPECT_TRUE(broken.empty()) << all.str();
}

INSTANTIATE_TEST_SUITE_P(Backup, FaultSweep, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("WithACloneDevice")
                                               : std::string("DefaultWorld");
                         });

} // namespace
