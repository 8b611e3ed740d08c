// A fault sweep of backup: identification, preparation and snapshot run once cleanly, counting
// the array calls, then once for every k with the k-th array call failing. After each run no
// item may be told a success it did not have: the result is the one the number of items
// snapped gives (0 only when all were), every item not snapped carries a failure state and a
// reason, every item snapped has its snapshot on the array, and no LUN stays moved.
//
// The same sweep over identification and preparation alone: the result is the one the number
// of items prepared gives, and every item not prepared carries a code and a message, also those
// preparation never reached.
#include "fault_sweep_calls.h"
#include "host/EntryFrame.h"
#include "host/HostVocabulary.h"
#include "hostsim/OSUtil.h"
#include "hostsim/SnapItem.h"
#include "identify/IdentifyEntryPoints.h"
#include "identify/SnapLocation.h"
#include "sim/Builder.h"
#include "sim/DefaultWorld.h"
#include "sim/Find.h"
#include "sim/HostDevices.h"
#include "sim/World.h"
#include "snapshot/backup/PrepareDevices.h"
#include "snapshot/backup/SnapDevices.h"

#include <gtest/gtest.h>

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

// The worlds of the sweeps.
struct SweepWorld {
    const char *name;
    // A LUN the product cloned from lun_db earlier: its device is backed up as a snapshot of
    // the clone.
    bool withCloneDevice;
    // The 7-mode filer does not answer: preparation ends at its first device.
    bool filerUnreachable;
};

void PrintTo(const SweepWorld &world, std::ostream *os) {
    *os << world.name;
}

void BuildWorld(const SweepWorld &world) {
    sim::ResetWorld();
    sim::Lock lock(sim::WorldMutex());
    sim::BuildDefaultWorld();
    if (world.filerUnreachable)
        for (sim::Array &array : sim::TheWorld().arrays)
            if (array.name == "filer7")
                array.reachable = false;
    if (world.withCloneDevice)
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

    // Identification of the LUN devices and preparation of all; preparation's result.
    int Prepare() {
        std::vector<KDSO::SnapInfo *> lunObjects = Objects(luns);
        kdso_processVPDInfo(lunObjects.data(), static_cast<std::int16_t>(luns), &util);
        if (m_withClone)
            MarkCloneDevice();
        std::vector<KDSO::SnapInfo *> all = Objects(items.size());
        return kdso_prepareDevices(all.data(), static_cast<std::int16_t>(all.size()), &util);
    }

    // Identification, preparation and snapshot of all; the snapshot's result.
    int Run() {
        Prepare();
        std::vector<KDSO::SnapInfo *> all = Objects(items.size());
        return kdso_snapDevices(all.data(), static_cast<std::int16_t>(all.size()), &util);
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

// The rules of the backup sweep over one finished run; every broken rule as a line.
std::vector<std::string> BrokenRules(const SweepJob &job, int result,
                                     const std::set<std::string> &lunsBefore) {
    std::vector<std::string> broken;
    int snapped = 0;
    for (std::size_t i = 0; i < job.items.size(); ++i) {
        const hostsim::ItemData data = job.items[i]->Data();
        const std::string who = "item " + std::to_string(i + 1) + " (" + data.sourceDevice + ")";
        if (data.status != KDSO::SNAP_STATUS_SNAPPED) {
            if (data.status != KDSO::SNAP_STATUS_SNAP_FAILED &&
                data.status != KDSO::SNAP_STATUS_PREPARE_FAILED)
                broken.push_back(who + " not snapped and left in state " +
                                 std::to_string(data.status));
            if (data.errorCode == 0 || data.errorText.empty())
                broken.push_back(who + " not snapped without a reason");
            continue;
        }
        ++snapped;
        const std::optional<std::string> location = job.items[i]->Metadata(SM_MDT_SNAP_UUID);
        std::string array, volume, snapshot, path;
        if (!location || !ParseUniqueId(0, location->c_str(), array, volume, snapshot, path) ||
            !SnapshotExists(array, volume, snapshot))
            broken.push_back(who + " snapped at a snapshot the array does not hold: " +
                             location.value_or("<none>"));
    }
    const int expected = ComputeResultCode(snapped, static_cast<int>(job.items.size()));
    if (result != expected)
        broken.push_back("result " + std::to_string(result) + " with " + std::to_string(snapped) +
                         " of " + std::to_string(job.items.size()) + " items snapped");
    if (LunPaths() != lunsBefore)
        broken.push_back("the LUNs do not lie where they lay before the job");
    return broken;
}

// The rules of the preparation sweep over one finished run; every broken rule as a line.
std::vector<std::string> BrokenPreparationRules(const SweepJob &job, int result,
                                                const std::set<std::string> &lunsBefore) {
    std::vector<std::string> broken;
    int prepared = 0;
    for (std::size_t i = 0; i < job.items.size(); ++i) {
        const hostsim::ItemData data = job.items[i]->Data();
        if (data.status == KDSO::SNAP_STATUS_PREPARED) {
            ++prepared;
            continue;
        }
        if (data.errorCode == 0 || data.errorText.empty())
            broken.push_back("item " + std::to_string(i + 1) + " (" + data.sourceDevice +
                             ") not prepared, in state " + std::to_string(data.status) +
                             ", without a reason");
    }
    const int expected = ComputeResultCode(prepared, static_cast<int>(job.items.size()));
    if (result != expected)
        broken.push_back("result " + std::to_string(result) + " with " + std::to_string(prepared) +
                         " of " + std::to_string(job.items.size()) + " items prepared");
    if (LunPaths() != lunsBefore)
        broken.push_back("the LUNs do not lie where they lay before the job");
    return broken;
}

// What a sweep runs and checks.
struct SweepPhase {
    const char *name;
    int (SweepJob::*run)();
    std::vector<std::string> (*broken)(const SweepJob &, int, const std::set<std::string> &);
};

const SweepPhase kBackup{"backup", &SweepJob::Run, &BrokenRules};
const SweepPhase kPreparation{"preparation", &SweepJob::Prepare, &BrokenPreparationRules};

struct CleanRun {
    std::vector<sweeptest::CallId> calls;
    std::set<std::string> luns;
    int result = -1;
    std::vector<std::string> broken;
};

CleanRun RunCleanly(const SweepWorld &world, const SweepPhase &phase) {
    BuildWorld(world);
    CleanRun clean;
    clean.luns = LunPaths();
    SweepJob job(world.withCloneDevice);
    clean.result = (job.*phase.run)();
    clean.broken = phase.broken(job, clean.result, clean.luns);
    clean.calls = sweeptest::CallsSince(0);
    return clean;
}

// Fails each array call of the clean run in turn; every rule broken, and every fault that did
// not land (the faulted run is the clean one up to the call, so each must), one line each,
// with the figures printed when KDSO_BACKUP_SWEEP_REPORT is set.
std::vector<std::string> Sweep(const SweepWorld &world, const SweepPhase &phase,
                               const CleanRun &clean) {
    int notLanded = 0;
    std::vector<std::string> broken;
    for (std::size_t k = 0; k < clean.calls.size(); ++k) {
        const sweeptest::CallId &call = clean.calls[k];
        BuildWorld(world);
        sweeptest::FailCall(call);
        SweepJob job(world.withCloneDevice);
        const int result = (job.*phase.run)();
        const std::string which = "call " + std::to_string(k + 1) + " (" + call.method + " #" +
                                  std::to_string(call.nth) + "): ";
        if (!sweeptest::RuleFiredAndClear()) {
            ++notLanded;
            broken.push_back(which + "the fault matched no call\n");
        }
        for (const std::string &line : phase.broken(job, result, clean.luns))
            broken.push_back(which + line + "\n");
    }
    sweeptest::PrintFigures("KDSO_BACKUP_SWEEP_REPORT",
                            std::string(phase.name) + ", " + world.name + ": " +
                                std::to_string(clean.calls.size()) + " runs, " +
                                std::to_string(broken.size() - notLanded) + " broke a rule, " +
                                std::to_string(notLanded) + " faults that matched no call",
                            broken);
    return broken;
}

std::string Lines(const std::vector<std::string> &lines) {
    std::ostringstream all;
    for (const std::string &line : lines)
        all << line << "\n";
    return all.str();
}

std::string WorldName(const ::testing::TestParamInfo<SweepWorld> &info) {
    return info.param.name;
}

const SweepWorld kDefaultWorld{"DefaultWorld", false, false};
const SweepWorld kWithACloneDevice{"WithACloneDevice", true, false};
const SweepWorld kFilerUnreachable{"FilerUnreachable", false, true};

class FaultSweep : public ::testing::TestWithParam<SweepWorld> {};

TEST_P(FaultSweep, NoRunTellsASuccessItDidNotHave) {
    const CleanRun clean = RunCleanly(GetParam(), kBackup);
    EXPECT_EQ(kResultAllSucceeded, clean.result);
    EXPECT_TRUE(clean.broken.empty()) << Lines(clean.broken);
    ASSERT_FALSE(clean.calls.empty());
    const std::vector<std::string> broken = Sweep(GetParam(), kBackup, clean);
    EXPECT_TRUE(broken.empty()) << sweeptest::Joined(broken);
}

INSTANTIATE_TEST_SUITE_P(Backup, FaultSweep, ::testing::Values(kDefaultWorld, kWithACloneDevice),
                         WorldName);

class PreparationSweep : public ::testing::TestWithParam<SweepWorld> {};

TEST_P(PreparationSweep, EveryItemNotPreparedSaysWhy) {
    const CleanRun clean = RunCleanly(GetParam(), kPreparation);
    EXPECT_TRUE(clean.broken.empty()) << Lines(clean.broken);
    ASSERT_FALSE(clean.calls.empty());
    const std::vector<std::string> broken = Sweep(GetParam(), kPreparation, clean);
    EXPECT_TRUE(broken.empty()) << sweeptest::Joined(broken);
}

INSTANTIATE_TEST_SUITE_P(Backup, PreparationSweep,
                         ::testing::Values(kDefaultWorld, kWithACloneDevice, kFilerUnreachable),
                         WorldName);

// One unreachable file server ends preparation at its first device: the devices after it
// are marked not prepared and told where it stopped.
TEST(PreparationStop, DevicesAfterAnUnreachableFileServerAreToldWhereItStopped) {
    BuildWorld(kFilerUnreachable);
    SweepJob job(false);
    EXPECT_EQ(kResultSomeSucceeded, job.Prepare());
    std::size_t stopped = job.items.size();
    for (std::size_t i = 0; i < job.items.size() && stopped == job.items.size(); ++i)
        if (job.items[i]->Data().status == KDSO::SNAP_STATUS_PREPARE_FAILED)
            stopped = i;
    ASSERT_LT(stopped + 1, job.items.size()) << "some device follows the one that failed";
    EXPECT_EQ(HOST_ERR_SOCKET_CONNECT, job.items[stopped]->Data().errorCode);
    const std::string text = "Not prepared: preparation stopped at device [" +
                             job.items[stopped]->Data().sourceDevice + "].";
    for (std::size_t i = stopped + 1; i < job.items.size(); ++i) {
        const hostsim::ItemData data = job.items[i]->Data();
        EXPECT_EQ(KDSO::SNAP_STATUS_PREPARE_FAILED, data.status) << i;
        EXPECT_EQ(HOST_ERR_SNAPSHOT_FAILED, data.errorCode) << i;
        EXPECT_EQ(text, data.errorText) << i;
    }
}

} // namespace
