// Snapshots that an OCUM/DFM server protects: their location from the item's metadata, the
// server's answer whether a backup moved, and whether it lies on a SnapVault node.
#include "identify/DfmSnapLocation.h"

#include "array/ArrayInfoCache.h"
#include "devices_test_world.h"
#include "host/HostVocabulary.h"
#include "hostsim/OSUtil.h"
#include "hostsim/SnapItem.h"
#include "location_test_support.h"
#include "sim/Builder.h"
#include "sim/Faults.h"

#include <cctype>
#include <gtest/gtest.h>

namespace {

using locationtest::Calls;
using locationtest::CountItemLogsContaining;

//   pri   7-mode filer, registered 13: the primary
//   sec   7-mode filer, registered 14: the secondary copy
//   sec2  7-mode filer, registered 15: where a backup may move
//   dfm1  DFM server, registered 50: dataset 77 (nodes 1 "Primary data", 2 "Backup",
//         3 "Mirror"), backup 12 on node 2 at sec:secvol:snapA, backup 13 on node 3
//   ocum1 OCUM server, registered 51
class DfmLocation : public ::testing::Test {
  protected:
    void SetUp() override {
        // Login and Register apply to the system named before them, so their place in the chain
        // matters. The registered numbers are what the metadata's control-host ids refer to, for
        // example "50" for dfm1.
        sim::Builder()
            .Filer("pri")
            .Login("root", "Pri-Pass-1")
            .Register(13)
            .Filer("sec")
            .Login("root", "Sec-Pass-2")
            .Register(14)
            .Filer("sec2")
            .Login("root", "Sec2-Pass-3")
            .Register(15)
            .Dfm("dfm1")
            .Login("dfmadmin", "Dfm-Pass-5")
            .HostName("pri", "pri.dfm.local")
            .Dataset("77", "ds1")
            .DatasetNode(1, "Primary data")
            .DatasetMember("m1", "pri:/vol/privol/q1")
            .DatasetNode(2, "Backup")
            .DatasetNode(3, "Mirror")
            .Backup(12, "77", sim::BackupLocation{true, "sec", "secvol", "snapA", "/vol/secvol/q1"})
            .Backup(13, "77", sim::BackupLocation{true, "sec", "secvol", "snapB", ""})
            .Register(50)
            .Ocum("ocum1")
            .Login("ocumadmin", "Ocum-Pass-6")
            .Register(51);
        // The Backup call takes no node, so backup 13 is put on the Mirror node by hand. front()
        // is dfm1 because it is added before ocum1, and backups[1] is 13 because it is added after
        // 12; changing the order above would edit the wrong entry.
        sim::Lock lock(sim::WorldMutex());
        sim::ManagementServer &dfm = sim::TheWorld().servers.front();
        dfm.backups[1].nodeId = 3;
        dfm.backups[1].nodeName = "Mirror";
    }

    // The fixture owns the item through a unique_ptr, so the returned reference stays valid when
    // later calls make the vector grow. The device name /dev/sdq reappears in the error text that
    // FailuresStopTheReading expects.
    hostsim::SnapItem &Item(const std::string &arrayName,
                            const std::map<int, std::vector<std::string>> &metadata,
                            std::uint32_t optionWord = 0) {
        hostsim::ItemData data;
        data.sourceDevice = "/dev/sdq";
        data.arrayName = arrayName;
        data.metadata = metadata;
        data.optionWord = optionWord;
        items.emplace_back(new hostsim::SnapItem(data));
        return *items.back();
    }

    // A secondary snapshot with every value the host keeps.
    std::map<int, std::vector<std::string>> SecondaryMetadata() {
        // The UUID values are array|volume|snapshot|path. The copy UUID describes the secondary
        // and the snapshot UUID the primary. Tests change or drop single entries of this map to
        // reach one rule at a time.
        return {{SM_MDT_EXT_BACKUP_INSTANCE, {"0", "12", "-3"}},
                {SM_MDT_EXT_BACKUP_INSTANCE_LREP_SEC, {"0|5"}},
                {SM_MDT_DFM_DATASET_ID, {"77"}},
                {SM_MDT_DFM_CONTROL_HOST_ID, {"50"}},
                {SM_MDT_COPY_UUID, {"sec|secvol|snapA|/vol/secvol/q1"}},
                {SM_MDT_SNAP_UUID, {"pri|privol|snapA|/vol/privol/q1"}}};
    }

    // Collects the output arguments of one reading. The flags start as false and the strings
    // empty, so a value found in here afterwards was written by the call.
    struct Reading {
        bool ok = false;
        std::vector<std::int32_t> ids;
        std::string dataSet, service, serviceNode;
        _NAArrayNameAndCreds server, secondary, primary;
        std::string secVolume, secSnap, secPath, priVolume, priSnap, priPath;
        bool isSecondary = false;
    };

    Reading Read(hostsim::SnapItem &item) {
        Reading r;
        // All readings of one test go through the fixture's cache, so array entries looked up for
        // one item can be met again by the next.
        r.ok =
            GetDFMInfoFromSnap2(42, &item, &util, r.ids, r.dataSet, r.service, r.serviceNode,
                                r.server, r.secondary, r.primary, r.secVolume, r.secSnap, r.secPath,
                                r.priVolume, r.priSnap, r.priPath, r.isSecondary, &cache);
        return r;
    }

    // Filers keep the default kind; for a management server the kind must be passed, because the
    // calls get the server only as this structure and not by its registration.
    static _NAArrayNameAndCreds Creds(const std::string &name, const std::string &user,
                                      const std::string &password, eDFMType kind = DFM_TYPE_NONE) {
        _NAArrayNameAndCreds creds;
        creds.sArrayName = name;
        creds.sUserName = user;
        creds.sPassword = password;
        creds.eDFMType = kind;
        return creds;
    }

    // Tests expect 0 here after a call returns, on the failing routes too: a server object opened
    // for the question must be released before the answer is given.
    static int LiveServers() {
        sim::Lock lock(sim::WorldMutex());
        return sim::TheWorld().counters.liveServers;
    }

    // The utility object and the cache carry the same number, 42, that the tests pass as the first
    // argument of the calls.
    hostsim::OSUtil util{42};
    NAArrayInfoCache cache{42};
    std::vector<std::unique_ptr<hostsim::SnapItem>> items;
};

TEST_F(DfmLocation, SecondarySnapshotIsReadCompletely) {
    const Reading r = Read(Item("sec", SecondaryMetadata()));
    ASSERT_TRUE(r.ok);
    // From "0", "12", "-3" only the positive 12 is kept, while the second key's "0|5" gives the 0
    // before the bar. The ids of the first key come before those of the second.
    EXPECT_EQ(r.ids, (std::vector<std::int32_t>{12, 0}));
    EXPECT_EQ(r.dataSet, "77");
    // The metadata holds a dataset but no service, so the service stays empty without failing the
    // reading.
    EXPECT_EQ(r.service, "");
    EXPECT_EQ(r.server.sArrayName, "dfm1");
    EXPECT_EQ(r.server.sUserName, "dfmadmin");
    EXPECT_TRUE(r.isSecondary);
    EXPECT_EQ(r.secondary.sArrayName, "sec");
    // Joining the three values with '|' checks them in one go and still shows when two of them
    // have changed places.
    EXPECT_EQ(r.secVolume + "|" + r.secSnap + "|" + r.secPath, "secvol|snapA|/vol/secvol/q1");
    // Without the primary control-host id the primary entry is found by the UUID's name.
    EXPECT_EQ(r.primary.sArrayName, "pri");
    EXPECT_EQ(r.primary.sUserName, "root");
    EXPECT_EQ(r.priVolume + "|" + r.priSnap + "|" + r.priPath, "privol|snapA|/vol/privol/q1");
}

// The wrapper cuts the list of ids down to one. The cases cover an id from each of the two
// metadata keys and a snapshot with neither, which is still read successfully and gives -1.
TEST_F(DfmLocation, WrapperGivesTheFirstIdOrMinusOne) {
    struct {
        std::map<int, std::vector<std::string>> ids;
        std::int32_t expected;
    } cases[] = {
        {{{SM_MDT_EXT_BACKUP_INSTANCE, {"0", "12", "-3"}}}, 12},
        {{{SM_MDT_EXT_BACKUP_INSTANCE_LREP_SEC, {"0|5"}}}, 0},
        {{}, -1},
    };
    for (const auto &c : cases) {
        std::map<int, std::vector<std::string>> metadata = c.ids;
        // Without a snapshot UUID the reading fails, so each case gets one in addition to its ids.
        metadata[SM_MDT_SNAP_UUID] = {"pri|privol|snapA|/vol/privol/q1"};
        hostsim::SnapItem &item = Item("pri", metadata);
        // 99 is none of the expected values, so each case proves that the id was written, also the
        // one that gives -1.
        std::int32_t id = 99;
        Reading r;
        EXPECT_TRUE(GetDFMInfoFromSnap(42, &item, &util, id, r.dataSet, r.service, r.serviceNode,
                                       r.server, r.secondary, r.primary, r.secVolume, r.secSnap,
                                       r.secPath, r.priVolume, r.priSnap, r.priPath, r.isSecondary,
                                       &cache));
        EXPECT_EQ(id, c.expected);
    }
}

TEST_F(DfmLocation, OptionBitMakesASecondaryWhosePrimaryMayBeUnknown) {
    // There is no copy UUID here: the option word alone makes the item a secondary. The location
    // of the secondary therefore stays empty, and "gone" is registered nowhere, so the primary has
    // no credentials either.
    hostsim::SnapItem &item =
        Item("sec", {{SM_MDT_SNAP_UUID, {"gone|privol|snapA|/vol/privol/q1"}}},
             SNAP_OPTIONS_SECONDARY_COPY);
    const Reading r = Read(item);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.isSecondary);
    // The joined text is empty only if each of the four values is empty.
    EXPECT_EQ(r.secVolume + r.secSnap + r.secPath + r.secondary.sArrayName, "");
    EXPECT_EQ(r.primary.sPassword, "");
    // A missing primary entry is tolerated for a secondary; for an item that is not one, a missing
    // entry sets 62005, as the failure table below shows.
    EXPECT_EQ(item.ErrorCode(), 0);
    EXPECT_EQ(CountItemLogsContaining(item, "This is secondary snapshot."), 1);
}

TEST_F(DfmLocation, PrimaryByControlHostIdWinsOverTheName) {
    std::map<int, std::vector<std::string>> metadata = SecondaryMetadata();
    // 15 is the registration of sec2, while the snapshot UUID names pri. The id decides whose
    // credentials are returned, but volume, snapshot and path still come from the UUID.
    metadata[SM_MDT_PRIMARY_CONTROL_HOST_ID] = {"15"};
    const Reading r = Read(Item("sec", metadata));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.primary.sArrayName, "sec2");
    EXPECT_EQ(r.priVolume, "privol");
}

// Each case breaks one step of the reading and states what is left on the item. An unknown server
// id is only reported and sets no code, and a missing snapshot UUID sets none either. In "primary
// entry missing" the UUID names the registered pri, yet the reading fails, because the entry is
// looked up by the item's own array name, "nosuch".
TEST_F(DfmLocation, FailuresStopTheReading) {
    const std::string entryMessage =
        "GetDFMInfoFromSnap_II: Error:Unable to get the array information for device:[/dev/sdq]";
    struct Case {
        const char *name;
        std::string arrayName;
        std::map<int, std::vector<std::string>> metadata;
        // Code already on the item before the reading; 0 leaves the item as created. A failed
        // look-up for the copy UUID keeps an earlier 60528 and reports nothing, while an unknown
        // primary control-host id replaces it with 62005.
        int presetCode;
        int expectedCode;
        std::string expectedReport; // empty: none expected
    } cases[] = {
        {"unknown server id",
         "sec",
         {{SM_MDT_DFM_CONTROL_HOST_ID, {"99"}}, {SM_MDT_SNAP_UUID, {"pri|v|s|/p"}}},
         0,
         0,
         "Failed to get array info for ControlHost:[99]."},
        {"no snapshot UUID", "sec", {{SM_MDT_DFM_CONTROL_HOST_ID, {"50"}}}, 0, 0, ""},
        {"primary entry missing",
         "nosuch",
         {{SM_MDT_SNAP_UUID, {"pri|v|s|/p"}}},
         0,
         62005,
         entryMessage},
        {"copy UUID, item entry missing",
         "nosuch",
         {{SM_MDT_COPY_UUID, {"sec|v|s|/p"}}, {SM_MDT_SNAP_UUID, {"pri|v|s|/p"}}},
         0,
         62005,
         entryMessage},
        {"copy UUID, earlier code kept",
         "nosuch",
         {{SM_MDT_COPY_UUID, {"sec|v|s|/p"}}, {SM_MDT_SNAP_UUID, {"pri|v|s|/p"}}},
         60528,
         60528,
         ""},
        {"primary control-host id unknown",
         "pri",
         {{SM_MDT_PRIMARY_CONTROL_HOST_ID, {"98"}}, {SM_MDT_SNAP_UUID, {"pri|v|s|/p"}}},
         60528,
         62005,
         entryMessage},
    };
    for (const Case &c : cases) {
        hostsim::SnapItem &item = Item(c.arrayName, c.metadata);
        // The code and its text are set together in one update, as an earlier failure would leave
        // them.
        if (c.presetCode)
            item.Update([&](hostsim::ItemData &d) {
                d.errorCode = c.presetCode;
                d.errorText = "earlier";
            });
        EXPECT_FALSE(Read(item).ok) << c.name;
        EXPECT_EQ(item.ErrorCode(), c.expectedCode) << c.name;
        bool reported = false;
        // The expected text may stand anywhere among the item's reports, so further lines before
        // or after it do not matter.
        for (const hostsim::ReportLine &line : item.Reports())
            reported = reported || line.text == c.expectedReport;
        EXPECT_EQ(reported, !c.expectedReport.empty()) << c.name;
    }
}

// ---- has the backup moved?

struct MoveCase {
    const char *name;
    // What the server will answer: found or not, then filer, volume, snapshot and path.
    sim::BackupLocation location;
    bool moved;
    const char *secondary; // the secondary array name afterwards
    const char *volume;
    const char *snapshot;
    const char *path;
};

// DfmLocation already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class DfmBackupMoved : public DfmLocation, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(DfmBackupMoved, OnlyAnotherFilerVolumeOrSnapshotCounts) {
    {
        // The block ends the lock before the check runs. The simulated world is used again during
        // the call, and LiveServers takes the same mutex afterwards.
        sim::Lock lock(sim::WorldMutex());
        // backups[0] is backup 12, the one the call below asks about.
        sim::TheWorld().servers.front().backups[0].location = GetParam().location;
    }
    // These four go in as the last known location and come out as the new one, but only if the
    // backup has moved; otherwise they must keep their values.
    _NAArrayNameAndCreds secondary = Creds("sec", "root", "Sec-Pass-2");
    std::string volume = "secvol", snapshot = "snapA", path = "/vol/secvol/q1";
    const bool moved = CheckIfDFMSnapHasMoved(
        42, nullptr, &util, Creds("dfm1", "dfmadmin", "Dfm-Pass-5", DFM_TYPE_7MODE), 12, "77", "",
        "", Creds("pri", "root", "Pri-Pass-1"), "privol", "snapA", "/vol/privol/q1", secondary,
        volume, snapshot, path);
    EXPECT_EQ(moved, GetParam().moved);
    EXPECT_EQ(secondary.sArrayName, GetParam().secondary);
    EXPECT_EQ(volume, GetParam().volume);
    EXPECT_EQ(snapshot, GetParam().snapshot);
    // After a move the server's path is taken over even when it is empty, as in "new volume". A
    // path that differs alone is no move, so the old one stays.
    EXPECT_EQ(path, GetParam().path);
    EXPECT_EQ(LiveServers(), 0);
    // The host name is asked for once in every case, also when the backup is reported as not
    // found.
    EXPECT_EQ(Calls("DFMGetHostName"), 1);
}

// "unknown filer" reports a new volume too, but "nowhere" is no system of this world, so the
// answer is not moved and nothing is taken over, not even the volume.
INSTANTIATE_TEST_SUITE_P(
    Locations, DfmBackupMoved,
    ::testing::Values(
        MoveCase{"other path only",
                 {true, "sec", "secvol", "snapA", "/vol/secvol/other"},
                 false,
                 "sec",
                 "secvol",
                 "snapA",
                 "/vol/secvol/q1"},
        MoveCase{
            "new volume", {true, "sec", "newvol", "snapA", ""}, true, "sec", "newvol", "snapA", ""},
        MoveCase{"new filer",
                 {true, "sec2", "secvol", "snapA", "/vol/secvol/q1"},
                 true,
                 "sec2",
                 "secvol",
                 "snapA",
                 "/vol/secvol/q1"},
        MoveCase{"not found",
                 {false, "sec2", "newvol", "snapZ", ""},
                 false,
                 "sec",
                 "secvol",
                 "snapA",
                 "/vol/secvol/q1"},
        MoveCase{"unknown filer",
                 {true, "nowhere", "newvol", "snapA", ""},
                 false,
                 "sec",
                 "secvol",
                 "snapA",
                 "/vol/secvol/q1"}),
    [](const ::testing::TestParamInfo<MoveCase> &info) {
        std::string name = info.param.name;
        // GoogleTest accepts only letters, digits and underscores in these names, so "new volume"
        // becomes "new_volume". The cast is needed because isalnum is undefined for negative char
        // values.
        for (char &c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST_F(DfmLocation, MovedCheckRefusesEmptyInputsWithoutAskingTheServer) {
    _NAArrayNameAndCreds secondary = Creds("sec", "root", "Sec-Pass-2");
    // One empty value, here the volume, is enough for a refusal. It comes before a server object
    // is requested, which the count of getInstance calls below proves.
    std::string volume, snapshot = "snapA", path = "/p";
    EXPECT_FALSE(CheckIfDFMSnapHasMoved(42, nullptr, &util,
                                        Creds("dfm1", "dfmadmin", "Dfm-Pass-5", DFM_TYPE_7MODE), 12,
                                        "77", "", "", Creds("pri", "root", "Pri-Pass-1"), "privol",
                                        "snapA", "/p", secondary, volume, snapshot, path));
    EXPECT_EQ(locationtest::CountLogged("Error: INVALID PARAMS."), 1);
    EXPECT_EQ(Calls("getInstance"), 0);
}

// Backup 404 does not exist on dfm1, so the server call itself fails and its error is logged. In
// the "not found" case above the call succeeds and only its answer says that there is no location.
TEST_F(DfmLocation, MovedCheckFailsWhenTheServerCannotLocateTheBackup) {
    _NAArrayNameAndCreds secondary = Creds("sec", "root", "Sec-Pass-2");
    std::string volume = "secvol", snapshot = "snapA", path = "/p";
    EXPECT_FALSE(CheckIfDFMSnapHasMoved(
        42, nullptr, &util, Creds("dfm1", "dfmadmin", "Dfm-Pass-5", DFM_TYPE_7MODE), 404, "77", "",
        "", Creds("pri", "root", "Pri-Pass-1"), "privol", "snapA", "/p", secondary, volume,
        snapshot, path));
    EXPECT_EQ(devicetest::CountLoggedContaining("DFMGetBackupLocation() failed with error [Backup "
                                                "instance [404] not found"),
              1);
    EXPECT_EQ(LiveServers(), 0);
}

// ---- is it a SnapVault snapshot?

struct SnapVaultCase {
    const char *name;
    const char *server;
    std::int32_t backupId;
    // The return value: false means the question could not be answered, and the snapVault flag is
    // then false as well.
    bool answered;
    bool snapVault;
    // "unchanged" is the preset text, expected wherever no node was read.
    const char *nodeName;
    const char *errorPart; // in the error text; empty: no error text
};

class DfmSnapVault : public DfmLocation, public ::testing::WithParamInterface<SnapVaultCase> {};

TEST_P(DfmSnapVault, TheInstancesNodeDecides) {
    const SnapVaultCase &c = GetParam();
    const bool ocum = std::string(c.server) == "ocum1";
    const _NAArrayNameAndCreds server =
        ocum ? Creds("ocum1", "ocumadmin", "Ocum-Pass-6", DFM_TYPE_CMODE)
             : Creds("dfm1", "dfmadmin", "Dfm-Pass-5", DFM_TYPE_7MODE);
    hostsim::SnapItem &item = Item("sec", {});
    // The outputs start with values that would be wrong: true must be turned into false by each
    // negative answer, and the stale error text must be cleared on success.
    bool snapVault = true;
    std::string errorText = "stale", nodeName = "unchanged";
    EXPECT_EQ(
        IsSnapVaultSnapShot(42, &item, c.backupId, "77", server, snapVault, errorText, nodeName),
        c.answered);
    EXPECT_EQ(snapVault, c.snapVault);
    EXPECT_EQ(nodeName, c.nodeName);
    if (*c.errorPart) {
        EXPECT_NE(errorText.find(c.errorPart), std::string::npos) << errorText;
        // The error goes both to the caller and to the item's log, there exactly once.
        EXPECT_EQ(CountItemLogsContaining(item, c.errorPart), 1);
    } else {
        EXPECT_EQ(errorText, "");
    }
    // For an OCUM server the answer is given without listing backup instances: it counts as
    // answered, is not SnapVault, and names no node.
    EXPECT_EQ(Calls("DFMBackupInstanceList") > 0, !ocum);
    EXPECT_EQ(LiveServers(), 0);
}

// Backups 12 and 13 lie in the same dataset and differ by node: 12 on "Backup" is a SnapVault
// copy, 13 on "Mirror" is not. Instance 99 is absent although the listing works, so the server has
// no error to add and the brackets at the end stay empty.
INSTANTIATE_TEST_SUITE_P(
    Servers, DfmSnapVault,
    ::testing::Values(SnapVaultCase{"ocum", "ocum1", 12, true, false, "unchanged", ""},
                      SnapVaultCase{"vault", "dfm1", 12, true, true, "Backup", ""},
                      SnapVaultCase{"mirror", "dfm1", 13, true, false, "Mirror", ""},
                      SnapVaultCase{
                          "no instance", "dfm1", 99, false, false, "unchanged",
                          "Error:Unable to get the backup instance information for dataset [77] "
                          "Backup instance [99]Error : []"}),
    [](const ::testing::TestParamInfo<SnapVaultCase> &info) {
        // The same replacement as for the move cases: "no instance" becomes "no_instance".
        std::string name = info.param.name;
        for (char &c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST_F(DfmLocation, SnapVaultQuestionCarriesTheServersErrorWhenTheDatasetCannotBeListed) {
    // Only the next dataset listing fails. The server's text ends up in the last brackets of the
    // error text, while the number 88 does not appear there.
    sim::FailNext("DFMDatasetList", 88, "Dataset listing refused");
    hostsim::SnapItem &item = Item("sec", {});
    bool snapVault = true;
    std::string errorText, nodeName;
    EXPECT_FALSE(IsSnapVaultSnapShot(42, &item, 12, "77",
                                     Creds("dfm1", "dfmadmin", "Dfm-Pass-5", DFM_TYPE_7MODE),
                                     snapVault, errorText, nodeName));
    EXPECT_EQ(errorText, "Unable to get dataset information for dataset [77] Backup instance "
                         "[12]Error : [Dataset listing refused]");
    EXPECT_FALSE(snapVault);
    EXPECT_EQ(LiveServers(), 0);
}

// The wrong password keeps the server object from being created. The item is null here, so the
// message is looked for in the general log instead of an item's.
TEST_F(DfmLocation, UnreachableServerAnswersNothing) {
    bool snapVault = true;
    std::string errorText, nodeName;
    EXPECT_FALSE(IsSnapVaultSnapShot(42, nullptr, 12, "77",
                                     Creds("dfm1", "dfmadmin", "Wrong-Pass", DFM_TYPE_7MODE),
                                     snapVault, errorText, nodeName));
    EXPECT_EQ(locationtest::CountLogged("Failed to create ontap object for oncommand "
                                        "server:[dfm1]."),
              1);
}

} // namespace
