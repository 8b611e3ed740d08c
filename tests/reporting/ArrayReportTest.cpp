// kdso_getArrayInfo over the report world: what reaches the product database's records.
#include "reporting/ArrayReport.h"

#include "ReportTestWorld.h"
#include "hostsim/OSUtil.h"
#include "hostsim/VolSnapArrayInfoRecorder.h"
#include "kd/EvDebug.h"
#include "ontap/OntapErrors.h"
#include "sim/Faults.h"
#include "sim/World.h"

#include <gtest/gtest.h>

namespace {

using namespace reporttest;
using hostsim::Answer;
using hostsim::Op;

constexpr KDUint64 kGiB = 1024ULL * 1024 * 1024;
// Volume and array spaces are expected in MiB, while LUN sizes are in bytes. A volume of 100 GiB
// is thus 100 * 1024 = 102400, but a LUN of 10 GiB is 10 * kGiB.
constexpr KDUint64 kMiBPerGiB = 1024;

// The recorder plays the host: a test first adds the arrays, pools, volumes and LUNs that the
// database already knows, then Run collects into it, and the rows are read back. A status or
// collected flag of -1 means that the run did not set it.
class ArrayReport : public ::testing::Test {
  protected:
    void SetUp() override { BuildReportWorld(); }
    int Run() { return kdso_getArrayInfo(&report, &util); }
    // The status and collected flag of a pool, volume or LUN row.
    std::pair<int, int> Row(const std::string &kind, int arrayId, const std::string &name) {
        // value() throws when there is no such row, so a record that was never made fails the test
        // instead of passing as a default. LUNs are looked up by path alone, without the array id.
        if (kind == "pool") {
            const hostsim::PoolRow row = report.Pool(arrayId, name).value();
            return {row.status, row.collected};
        }
        if (kind == "volume") {
            const hostsim::VolumeRow row = report.Volume(arrayId, name).value();
            return {row.status, row.collected};
        }
        const hostsim::LunRow row = report.Lun(name).value();
        return {row.status, row.collected};
    }

    hostsim::VolSnapArrayInfoRecorder report;
    hostsim::OSUtil util{77};
};

// Covers the states side by side in one run. The known records include some that the array no
// longer has, which have to end as deleted, while lun2 is left out on purpose so that the run has
// to add it.
TEST_F(ArrayReport, ClusterStatusesOfPoolsVolumesAndLuns) {
    report.AddArray(kClusterId, "cluster1");
    report.AddKnownPool(kClusterId, "aggr1");
    report.AddKnownPool(kClusterId, "aggr2");
    report.AddKnownPool(kClusterId, "aggrGone");
    // The returned id ties LUN records to their volume. It is kept for the volumes that get LUNs
    // below.
    const int vol1 = report.AddKnownVolume(kClusterId, "vol1", "/svm1/vol1");
    report.AddKnownVolume(kClusterId, "vol2", "/svm1/vol2");
    const int vol3 = report.AddKnownVolume(kClusterId, "vol3", "/svm1/vol3");
    report.AddKnownVolume(kClusterId, "vol4", "/svm1/vol4");
    const int gone = report.AddKnownVolume(kClusterId, "volGone", "/svm1/volGone");
    report.AddKnownLun(vol1, "lun1", "/vol/vol1/lun1");
    report.AddKnownLun(vol1, "lunGone", "/vol/vol1/lunGone");
    report.AddKnownLun(gone, "lunX", "/vol/volGone/lunX");
    report.AddKnownLun(vol3, "lunY", "/vol/vol3/lunY");

    ASSERT_EQ(0, Run());

    struct Case {
        const char *kind;
        const char *name;
        int status;
        int collected; // -1: never set (a new record, or only its status changed)
    };
    // A deleted record gets collected 0, and one that was read gets 1. A LUN whose volume is
    // offline, like lunY, has only its status changed, so its flag stays at -1.
    const Case cases[] = {
        {"pool", "aggr1", KDSO::REPORT_STATUS_ONLINE, 1},
        {"pool", "aggr2", KDSO::REPORT_STATUS_OFFLINE, 1},
        {"pool", "aggrGone", KDSO::REPORT_STATUS_DELETED, 0},
        {"volume", "vol1", KDSO::REPORT_STATUS_ONLINE, 1},
        {"volume", "vol2", KDSO::REPORT_STATUS_SECONDARY, 1},  // data protection (state 7)
        {"volume", "vol3", KDSO::REPORT_STATUS_OFFLINE, 1},    // offline beats destination
        {"volume", "vol4", KDSO::REPORT_STATUS_SECONDARY, 1},  // destination of a vault
        {"volume", "volGone", KDSO::REPORT_STATUS_DELETED, 0}, // no longer on the array
        {"lun", "/vol/vol1/lun1", KDSO::REPORT_STATUS_ONLINE, 1},
        {"lun", "/vol/vol1/lun2", KDSO::REPORT_STATUS_OFFLINE, -1},   // new, offline on the array
        {"lun", "/vol/vol1/lunGone", KDSO::REPORT_STATUS_DELETED, 0}, // vanished from its volume
        {"lun", "/vol/volGone/lunX", KDSO::REPORT_STATUS_DELETED, 0}, // its volume vanished
        {"lun", "/vol/vol3/lunY", KDSO::REPORT_STATUS_OFFLINE, -1},   // its volume is offline
    };
    for (const Case &c : cases) {
        EXPECT_EQ(std::make_pair(c.status, c.collected), Row(c.kind, kClusterId, c.name))
            << c.kind << " " << c.name;
    }

    const hostsim::PoolRow goneRow = report.Pool(kClusterId, "aggrGone").value();
    EXPECT_EQ(0, goneRow.collected);
    // "Not found" is the answer that proves the aggregate is gone, and it is kept on the row as
    // its error. Other errors leave a pool untouched, as a later test shows.
    EXPECT_EQ(MO_ERR_NOT_FOUND, goneRow.errorCode);
    EXPECT_EQ(0, report.Volume(kClusterId, "volGone")->collected);
    const hostsim::LunRow lun1 = report.Lun("/vol/vol1/lun1").value();
    EXPECT_EQ(1, lun1.collected);
    EXPECT_EQ(10 * kGiB, lun1.size);
    EXPECT_EQ(6 * kGiB, lun1.remainder);
    EXPECT_EQ(-1, lun1.intValue);
    const hostsim::VolumeRow volume1 = report.Volume(kClusterId, "vol1").value();
    EXPECT_EQ(100 * kMiBPerGiB, volume1.space1);
    EXPECT_EQ(1, volume1.collected);
    EXPECT_EQ(1, CountLogged("Volume[/svm1/vol4] is a secondary volume"));
    EXPECT_EQ(1, CountLogged("Done collecting array reporting data."));
    // The run has to give back the records it obtained from the host; none may remain.
    EXPECT_EQ(0, report.LiveRecords());
    // The array's capacity is the sum of its aggregates (2 x 1024 GiB).
    EXPECT_EQ(2 * 1024 * kMiBPerGiB, report.Arrays().at(0).space1);
    EXPECT_EQ(1, report.Arrays().at(0).collected);
}

// Nothing is known beforehand, so the run adds the volumes and LUNs itself. They get negative ids
// counted down from -1, with separate counts for volumes and LUNs: vol7 is -1, vol7dp is -2, and
// lunA is -1 again.
TEST_F(ArrayReport, SevenModeVolumesAreAddedUnderTemporaryIds) {
    report.AddArray(kFilerId, "filer7");
    ASSERT_EQ(0, Run());
    const hostsim::VolumeRow vol7 = report.Volume(kFilerId, "vol7").value();
    const hostsim::VolumeRow dp = report.Volume(kFilerId, "vol7dp").value();
    EXPECT_EQ(-1, vol7.temporaryId);
    EXPECT_EQ("/vol/vol7", vol7.path);
    EXPECT_EQ(KDSO::REPORT_STATUS_ONLINE, vol7.status);
    EXPECT_EQ(-2, dp.temporaryId);
    EXPECT_EQ(KDSO::REPORT_STATUS_SECONDARY, dp.status); // read-only on 7-mode
    const hostsim::LunRow lun = report.Lun("/vol/vol7/lunA").value();
    EXPECT_EQ(-1, lun.temporaryId);
    // The link is by the volume's id, so the volume has to be recorded before its LUNs. The same
    // holds for the pool below, which the run registered as well.
    EXPECT_EQ(vol7.id, lun.volumeId);
    EXPECT_EQ(vol7.poolId, report.Pool(kFilerId, "aggr0")->id);
    EXPECT_EQ("http://filer7/na_admin", report.Arrays().at(0).consoleUrl);
}

TEST_F(ArrayReport, ANewVolumeWhosePoolIsNotFoundStillUsesItsId) {
    report.AddArray(kFilerId, "filer7");
    // Scripted answers are used up in the order of the calls. The first look-up is answered
    // normally and the second fails, so this depends on the pool being registered before vol7 asks
    // for it.
    report.Script().Push(Op::FindStoragePool, Answer::AsHost()); // the pool registration
    report.Script().Push(Op::FindStoragePool, Answer::Fail(1));  // vol7's pool
    ASSERT_EQ(0, Run());
    EXPECT_FALSE(report.Volume(kFilerId, "vol7").has_value());
    // vol7 was not recorded, but its -1 is spent: the next volume gets -2, not -1.
    EXPECT_EQ(-2, report.Volume(kFilerId, "vol7dp")->temporaryId);
    EXPECT_EQ(1, CountLogged("Failed to get details for storage pool[aggr0] for volume [vol7]."));
}

TEST_F(ArrayReport, TemporaryIdsContinueFromOneArrayToTheNext) {
    report.AddArray(kFilerId, "filer7");
    report.AddArray(kClusterId, "cluster1");
    ASSERT_EQ(0, Run());
    // filer7 used -1 and -2 for its volumes and -1 for its LUN, so the cluster goes on with -3 and
    // -2. The arrays are handled in the order they were added.
    EXPECT_EQ(-3, report.Volume(kClusterId, "vol1")->temporaryId);
    EXPECT_EQ(-2, report.Lun("/vol/vol1/lun1")->temporaryId);
}

TEST_F(ArrayReport, AFailedAggregateReadLeavesThePoolAsItWas) {
    report.AddArray(kFilerId, "filer7");
    report.AddKnownPool(kFilerId, "aggr0");
    // A lost connection says nothing about whether the aggregate exists. Treating it like "not
    // found" would mark a healthy pool deleted.
    sim::FailNext("GetAggrInfo", MO_ERR_SOCKET_CONNECT, "array went away", "aggr0");
    ASSERT_EQ(0, Run());
    const hostsim::PoolRow pool = report.Pool(kFilerId, "aggr0").value();
    EXPECT_EQ(-1, pool.status);
    EXPECT_EQ(-1, pool.collected);
}

TEST_F(ArrayReport, AFailedLunListLeavesTheVolumesLunsAsTheyWere) {
    report.AddArray(kFilerId, "filer7");
    const int vol7 = report.AddKnownVolume(kFilerId, "vol7", "/vol/vol7");
    report.AddKnownLun(vol7, "lunOld", "/vol/vol7/lunOld");
    // Fails only the LUN list of vol7. Without a full list, a LUN missing from it cannot be called
    // vanished, so lunOld must not be marked deleted.
    sim::FailNext("GetLunsInfo", MO_ERR_SOCKET_CONNECT, "array went away", "vol7");
    ASSERT_EQ(0, Run());
    EXPECT_EQ(-1, report.Lun("/vol/vol7/lunOld")->status);
    EXPECT_EQ(1, CountLogged("Unable to get the full lun list for volume[vol7]."));
}

TEST_F(ArrayReport, AFailedVolumeListLeavesTheKnownVolumesAsTheyWere) {
    report.AddArray(kFilerId, "filer7");
    const int vol7 = report.AddKnownVolume(kFilerId, "vol7", "/vol/vol7");
    report.AddKnownLun(vol7, "lunA", "/vol/vol7/lunA");
    report.AddKnownPool(kFilerId, "aggr0");
    // Without a volume list neither volumes nor their LUNs can be judged, and the known pool is
    // expected untouched too. The run still returns 0, because a failure on one array does not
    // fail the report.
    sim::FailNext("GetVolumeList", MO_ERR_SOCKET_CONNECT, "array went away");
    ASSERT_EQ(0, Run());
    EXPECT_EQ(-1, report.Volume(kFilerId, "vol7")->status);
    EXPECT_EQ(-1, report.Volume(kFilerId, "vol7")->collected);
    EXPECT_EQ(-1, report.Lun("/vol/vol7/lunA")->status);
    EXPECT_EQ(-1, report.Pool(kFilerId, "aggr0")->status);
}

TEST_F(ArrayReport, AFailedArrayListIsReturnedWithoutAnyOtherCall) {
    // Without the list there is no array to work on and nothing to release, so the error goes back
    // unchanged and neither the credentials nor the delete call is made. This is the failure that
    // Run does return.
    report.Script().Push(Op::GetArrayList, Answer::Fail(5));
    EXPECT_EQ(5, Run());
    EXPECT_EQ(0, report.Script().Calls(Op::GetArrayCredentials));
    EXPECT_EQ(0, report.Script().Calls(Op::DeleteArrayList));
    EXPECT_EQ(1, CountLogged("Failed to get array list"));
}

TEST_F(ArrayReport, AdminConsoleOnlyBeforeOntap81) {
    struct Case {
        int major, minor, micro;
        bool console;
    };
    // The pair 8.0.2 and 8.1.0 holds the boundary: the console address is set for the first and
    // not for the second.
    for (const Case c :
         {Case{7, 3, 0, true}, Case{8, 0, 2, true}, Case{8, 1, 0, false}, Case{9, 8, 0, false}}) {
        {
            sim::Lock lock(sim::WorldMutex());
            sim::TheWorld().arrays.at(1).version = {c.major, c.minor, c.micro};
        }
        // CountLogged counts over the whole capture. Without clearing it, the second version
        // without a console would find two messages instead of one.
        kdlog::ClearCapture();
        // A new recorder for each version, so that an address set for an earlier one cannot show
        // up here.
        hostsim::VolSnapArrayInfoRecorder fresh;
        fresh.AddArray(kFilerId, "filer7");
        ASSERT_EQ(0, kdso_getArrayInfo(&fresh, &util));
        const std::string version = std::to_string(c.major) + "." + std::to_string(c.minor);
        EXPECT_EQ(c.console ? "http://filer7/na_admin" : "", fresh.Arrays().at(0).consoleUrl)
            << version;
        EXPECT_EQ(c.console ? 0 : 1, CountLogged("Not setting admin console for array[filer7]."))
            << version;
    }
}

// A vserver connection cannot read aggregates itself, so the figures have to come through the
// cluster. Both pools get their true states, and the capacity is the sum of the two, 2 x 1024 GiB
// = 2097152 MiB. The message about the unsupported call is expected once, although there are two
// pools.
TEST_F(ArrayReport, AVserverIsMeasuredByItsPoolsThroughTheCluster) {
    TunnelVserver();
    report.AddArray(kVserverId, "svm1");
    report.AddKnownPool(kVserverId, "aggr1");
    report.AddKnownPool(kVserverId, "aggr2");
    ASSERT_EQ(0, Run());
    EXPECT_EQ(1, CountLogged("ManageONTAP::GetAggrInfo() is not supported for vservers"));
    EXPECT_EQ(KDSO::REPORT_STATUS_ONLINE, report.Pool(kVserverId, "aggr1")->status);
    EXPECT_EQ(KDSO::REPORT_STATUS_OFFLINE, report.Pool(kVserverId, "aggr2")->status);
    EXPECT_EQ(2 * 1024 * kMiBPerGiB, report.Arrays().at(0).space1);
    EXPECT_EQ(2 * 1024 * kMiBPerGiB, report.Arrays().at(0).space3);
    EXPECT_TRUE(report.Volume(kVserverId, "vol1").has_value());
}

// The vserver's own connection does not speak for aggregates: when the array does not say
// which interface it answers on, its "not found" must not mark the pool deleted.
TEST_F(ArrayReport, AnUntoldInterfaceTypeLeavesThePoolAsItWas) {
    TunnelVserver();
    report.AddArray(kVserverId, "svm1");
    report.AddKnownPool(kVserverId, "aggr1");
    // The first query succeeds and the second fails, so the test is tied to how often the run
    // asks. A change in the number of those calls moves the failure to another place.
    sim::FailNth("GetInterfaceType", 2, MO_ERR_SOCKET_CONNECT, "interface query timed out");
    // With a known cluster connection this answer would mark the pool deleted, as it does for
    // aggrGone in the cluster test.
    sim::FailNext("GetAggrInfo", MO_ERR_NOT_FOUND, "no aggregate aggr1 on vserver svm1", "aggr1");
    ASSERT_EQ(0, Run());
    const hostsim::PoolRow pool = report.Pool(kVserverId, "aggr1").value();
    EXPECT_EQ(-1, pool.status);
    EXPECT_EQ(-1, pool.collected);
    EXPECT_EQ(1, CountLogged("Failed to get the interface type of array[svm1]: interface query "
                             "timed out. Storage pool[aggr1] keeps its state."));
}

TEST_F(ArrayReport, AVserverWithoutAggregatesEndsItsTurn) {
    {
        sim::Lock lock(sim::WorldMutex());
        // Has to happen before Run. With no aggregates the array's turn ends before its volumes
        // are collected, and the run as a whole still succeeds.
        sim::TheWorld().arrays.at(0).vservers.at(0).aggregates.clear();
    }
    report.AddArray(kVserverId, "svm1");
    ASSERT_EQ(0, Run());
    EXPECT_EQ(1, CountLogged("Aggregate list is empty for array[svm1]."));
    EXPECT_TRUE(report.Volumes().empty());
}

TEST_F(ArrayReport, SkippingLunsStillMarksTheLunsOfOfflineVolumes) {
    {
        sim::Lock lock(sim::WorldMutex());
        // Turns off the reading of LUNs, here with the value in capitals.
        sim::TheWorld().product.additionalSettings["sSkipLunDataCollection"] = "TRUE";
    }
    report.AddArray(kClusterId, "cluster1");
    const int vol1 = report.AddKnownVolume(kClusterId, "vol1", "/svm1/vol1");
    const int vol3 = report.AddKnownVolume(kClusterId, "vol3", "/svm1/vol3");
    report.AddKnownLun(vol1, "lunGone", "/vol/vol1/lunGone");
    report.AddKnownLun(vol3, "lunY", "/vol/vol3/lunY");
    ASSERT_EQ(0, Run());
    // No LUN list was read, so lunGone cannot be known to have vanished. lunY is still marked
    // because its state follows from vol3 being offline, which needs no LUN data. For the same
    // reason lun1 is not added.
    EXPECT_EQ(-1, report.Lun("/vol/vol1/lunGone")->status);
    EXPECT_EQ(KDSO::REPORT_STATUS_OFFLINE, report.Lun("/vol/vol3/lunY")->status);
    EXPECT_FALSE(report.Lun("/vol/vol1/lun1").has_value());
}

TEST_F(ArrayReport, UnknownArraysAreSkippedAndAliasesFollowed) {
    report.AddArray(50, "unknown-array");
    report.AddArray(51, "10.0.2.1"); // an address of filer7: found by the alias look-up
    ASSERT_EQ(0, Run());
    EXPECT_EQ(1, CountLogged("Failed to get array credentials!!!"));
    const std::vector<hostsim::ArrayRow> arrays = report.Arrays();
    // The array without credentials is passed over with its flag unset, and the run carries on
    // with the next one. An array that was found but failed to answer gets 0 instead.
    EXPECT_EQ(-1, arrays.at(0).collected);
    EXPECT_EQ(1, arrays.at(1).collected);
    // The row was added under an address, but the console address is built from the name the
    // look-up found.
    EXPECT_EQ("http://filer7/na_admin", arrays.at(1).consoleUrl);
    EXPECT_EQ(1, CountLoggedContaining("Collecting reporting data for array:[filer7]"));
}

TEST_F(ArrayReport, FailedSystemInformationIsReportedOnTheArray) {
    report.AddArray(kFilerId, "filer7");
    // The call fails once and its error is recorded on the array's row with collected 0. That
    // alone does not end the turn, so the volumes are still gathered.
    sim::FailNext("GetSystemInformation", MO_ERR_SOCKET_CONNECT, "no answer");
    ASSERT_EQ(0, Run());
    EXPECT_EQ(0, report.Arrays().at(0).collected);
    EXPECT_EQ(MO_ERR_SOCKET_CONNECT, report.Arrays().at(0).errorCode);
    EXPECT_TRUE(report.Volume(kFilerId, "vol7").has_value()); // the turn goes on
}

} // namespace
