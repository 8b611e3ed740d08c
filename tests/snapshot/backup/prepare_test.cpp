// kdso_prepareDevices over LUN devices of both modes: the metadata each prepared device
// carries, the result codes, the failures that end the call and where they leave the items;
// and kdso_unprepareDevices.
#include "prepare_test_world.h"

#include "../../host/FailingAllocation.h"
#include "host/HostVocabulary.h"
#include "hostsim/ArrayManagement.h"
#include "kd/EvDebug.h"
#include "sim/Counters.h"
#include "sim/Faults.h"
#include "sim/HostDevices.h"
#include "sim/World.h"
#include "snapshot/backup/PrepareDevice.h"
#include "snapshot/backup/PrepareDevices.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace preparetest;

// The time suffix of the expected snapshot names: a device with UUID "U1_7_1" gets the snapshot
// "U1_7_1_1767225600".
const std::string T = "1767225600";
// The log tag of the call under test, which also opens one of the error texts in the table below.
const std::string kTag = "KDSnapEngineNetApp::kdso_prepareDevices";

// Builds the world anew for each test and collects the items in one job. Across these tests
// Prepare returns 0 when each device was prepared, 2 when only some were, and 1 when none was.
class PrepareTest : public ::testing::Test {
  protected:
    void SetUp() override { BuildPrepareWorld(); }

    // Looks up the host device behind a LUN and adds it to the job. The check matters because an
    // empty device name is itself a tested failure, so a mistyped LUN path could pass for that
    // case.
    std::size_t AddLun(const std::string &system, const std::string &lunPath,
                       const std::string &uuid, std::uint32_t options = 0) {
        const std::string device = DeviceOf(system, lunPath);
        EXPECT_FALSE(device.empty()) << lunPath;
        return job.Add(device, uuid, options);
    }

    Job job;
};

// The stored location has four parts: file server, volume, snapshot name and path. For the first
// device that is "svm1", "volA", "U1_7_1_1767225600" and "/vol/volA/lun1". Each file server has a
// single device here, so each snapshot keeps its device's full UUID.
TEST_F(PrepareTest, LunDevicesGetTheirLocationAndTheNameTheDeviceShows) {
    AddLun("svm1", "/vol/volA/lun1", "U1_7_1");
    AddLun("filer7", "/vol/vol7/lun7", "U2_7_2");

    EXPECT_EQ(job.Prepare(), 0);

    EXPECT_EQ(job[0].Status(), KDSO::SNAP_STATUS_PREPARED);
    EXPECT_EQ(job[0].Metadata(SM_MDT_SNAP_UUID), "svm1|volA|U1_7_1_" + T + "|/vol/volA/lun1");
    EXPECT_EQ(job[0].Metadata(SM_MDT_SNAP_PRI_FILER_SCSI_INQ_NAME), "svm1");
    EXPECT_EQ(job[0].Metadata(SM_MDT_CONNECT_TYPE), "MONTAP_CONNECT_HTTP");
    EXPECT_EQ(job[0].Data().snapName, "U1_7_1_" + T);
    EXPECT_EQ(job[1].Status(), KDSO::SNAP_STATUS_PREPARED);
    EXPECT_EQ(job[1].Metadata(SM_MDT_SNAP_UUID), "filer7|vol7|U2_7_2_" + T + "|/vol/vol7/lun7");
    EXPECT_EQ(job[1].Metadata(SM_MDT_SNAP_PRI_FILER_SCSI_INQ_NAME), "filer7");
    // File system information belongs to NAS sources, so LUN items must have none. The group id
    // stays 0 because neither volume is shared by two devices.
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(job[i].ErrorCode(), 0) << job[i].ErrorText();
        EXPECT_FALSE(job[i].Metadata(SM_MDT_FS_INFO).has_value());
        EXPECT_EQ(job[i].Data().groupId, 0u);
    }
    // The version is asked of the cluster only; each array is connected once.
    EXPECT_EQ(sim::CallCount("GetFileServerVersion"), 1);
    EXPECT_EQ(sim::ConnectCount("svm1"), 1);
    EXPECT_EQ(sim::ConnectCount("filer7"), 1);
}

// The common name drops the last two parts of the UUID: "SC_1001_7_1", "SC_1001_7_2" and
// "SC_1001_7_3" all become "SC_1001" plus the time suffix. It spans the volumes of the file
// server, while the group id marks only devices on the same volume.
TEST_F(PrepareTest, DevicesOfOneFileServerEndWithItsGroupName) {
    AddLun("svm1", "/vol/volA/lun1", "SC_1001_7_1");
    AddLun("svm1", "/vol/volB/lun2", "SC_1001_7_2");
    AddLun("svm1", "/vol/volA/lun3", "SC_1001_7_3");

    EXPECT_EQ(job.Prepare(), 0);

    // The device phase names each device by its own UUID; the volume phase then gives the
    // file server's devices one name and the shared volume one group id.
    EXPECT_EQ(FirstWrite(job[1], SM_MDT_SNAP_UUID),
              "svm1|volB|SC_1001_7_2_" + T + "|/vol/volB/lun2");
    EXPECT_EQ(job[0].Metadata(SM_MDT_SNAP_UUID), "svm1|volA|SC_1001_" + T + "|/vol/volA/lun1");
    EXPECT_EQ(job[1].Metadata(SM_MDT_SNAP_UUID), "svm1|volB|SC_1001_" + T + "|/vol/volB/lun2");
    EXPECT_EQ(job[2].Metadata(SM_MDT_SNAP_UUID), "svm1|volA|SC_1001_" + T + "|/vol/volA/lun3");
    // The first and third devices share volA and so carry the same id; the second is alone on volB
    // and keeps 0.
    EXPECT_EQ(job[0].Data().groupId, kStartTime + 1u);
    EXPECT_EQ(job[2].Data().groupId, kStartTime + 1u);
    EXPECT_EQ(job[1].Data().groupId, 0u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(job[i].Status(), KDSO::SNAP_STATUS_PREPARED);
        EXPECT_EQ(job[i].Data().snapName, "SC_1001_" + T);
    }
}

// ---- failures of the second of three devices

struct SecondDeviceCase {
    const char *name;
    // Adds the second item (and whatever the world needs for it).
    std::function<void(Job &)> add;
    // Checked for each row, including the one whose text is left open.
    int code;
    // The error's text ("{any}": not checked); every failed device carries a code.
    std::string text;
};

// Makes GoogleTest name the row in its messages, as the row holds a function that has no readable
// form.
void PrintTo(const SecondDeviceCase &c, std::ostream *os) {
    *os << c.name;
}

// Takes the world and the job from PrepareTest and adds the table row as the parameter.
class SecondDeviceFails : public PrepareTest,
                          public ::testing::WithParamInterface<SecondDeviceCase> {};

// The failing device stands between two good ones, so the test sees all three outcomes: work
// finished before the failure stays, the failed item explains itself, and the item after it is
// marked without being worked on.
TEST_P(SecondDeviceFails, EndsTheCallAndTellsTheThirdWhyItWasNotPrepared) {
    const SecondDeviceCase &c = GetParam();
    AddLun("svm1", "/vol/volA/lun1", "U_7_1");
    c.add(job);
    AddLun("svm1", "/vol/volB/lun2", "U_7_3");
    // A starting status that the code under test does not use here, so the later check proves that
    // the third item's status was really written. It goes straight into the data and does not show
    // up in the status history.
    job[2].Update([](hostsim::ItemData &d) { d.status = 99; });

    // The result is 2, not 1, because the first device was already prepared when the second one
    // failed.
    EXPECT_EQ(job.Prepare(), 2);

    EXPECT_EQ(job[0].Status(), KDSO::SNAP_STATUS_PREPARED);
    EXPECT_EQ(job[1].Status(), KDSO::SNAP_STATUS_PREPARE_FAILED);
    EXPECT_EQ(job[1].ErrorCode(), c.code);
    EXPECT_NE(job[1].ErrorCode(), 0) << "a failed device says why with a code";
    EXPECT_FALSE(job[1].ErrorText().empty()) << "a failed device says why with a text";
    std::string text = c.text;
    // Device paths exist only once the world is built, so a row writes "{device}" and the test
    // fills in the real path. The 8 in the replacement is the length of that placeholder.
    const std::string::size_type device = text.find("{device}");
    if (device != std::string::npos)
        text.replace(device, 8, job[1].Data().sourceDevice);
    if (text != "{any}") {
        EXPECT_EQ(job[1].ErrorText(), text);
    }
    // A failed device must not carry a snapshot location, since the item would then point to a
    // snapshot that was not prepared.
    EXPECT_FALSE(job[1].Metadata(SM_MDT_SNAP_UUID).has_value());
    // The third item is never reached, and the volume phase does not run: it is marked not
    // prepared and told where preparation stopped.
    EXPECT_EQ(job[2].Status(), KDSO::SNAP_STATUS_PREPARE_FAILED);
    // The history holds a single entry, so the item went straight to failed without passing
    // through another status.
    EXPECT_EQ(job[2].Data().statusHistory, std::vector<int>{KDSO::SNAP_STATUS_PREPARE_FAILED});
    EXPECT_TRUE(job[2].Logs().empty());
    EXPECT_TRUE(job[2].Data().metadataWrites.empty());
    // The third item gets the general snapshot code, not the code of the device that stopped the
    // call, because its own device had no fault.
    EXPECT_EQ(job[2].ErrorCode(), HOST_ERR_SNAPSHOT_FAILED);
    // The message names the failed device by its source path. When that path is empty it falls
    // back to the item's place in the list, counted from 1, so the second item is "[2]".
    const std::string &stoppedAt = job[1].Data().sourceDevice;
    EXPECT_EQ(job[2].ErrorText(),
              stoppedAt.empty()
                  ? "Not prepared: preparation stopped at item [2] of the job, whose "
                    "source device could not be read."
                  : "Not prepared: preparation stopped at device [" + stoppedAt + "].");
    EXPECT_TRUE(Reported(job[2], job[2].ErrorText()));
    // Busy markers are written in the volume phase, so their absence on the prepared first item
    // shows that this phase did not run at all.
    EXPECT_TRUE(Writes(job[0], SM_MDT_BUSY_SNAPS).empty());
}

// The wrapper shared by the connection errors. Known kinds of failure put a fixed phrase in the
// brackets, and other failures put the array's own text there.
std::string ConnectionFailed(const std::string &text) {
    return "Connection failed. Error[" + text + "]";
}

// Changes how an array is registered with the product, not the array itself. The callback runs
// under the world's lock, and a name that matches no entry changes nothing without a warning.
void EditEntry(const std::string &name, const std::function<void(sim::RegisteredArray &)> &edit) {
    sim::Lock lock(sim::WorldMutex());
    for (sim::RegisteredArray &entry : sim::TheWorld().product.arrays)
        if (entry.name == name)
            edit(entry);
}

std::function<void(Job &)> OnFiler7(std::function<void()> prepare) {
    // Runs when the test calls the row's add function, not when the table is built, because SetUp
    // has not yet made the world at that point. Capturing by value keeps the callback alive until
    // then.
    return [=](Job &job) {
        // The world is changed before the device is looked up, and a lock taken inside the
        // callback is released again before the lookup starts.
        prepare();
        job.Add(DeviceOf("filer7", "/vol/vol7/lun7"), "U_7_2");
    };
}

// Every call of method on filer7 fails; the second item is device (filer7's LUN when empty).
std::function<void(Job &)> Faulted(const std::string &method, int error, const std::string &text,
                                   const std::string &device = std::string()) {
    // The arguments are copied because they are gone by the time the row runs. The default LUN is
    // also looked up only here, once the world exists.
    return [=](Job &job) {
        // Limiting the failure to filer7 lets the first device, which is on svm1, connect and be
        // prepared as usual.
        sim::FailEvery(method, error, text, "filer7");
        job.Add(device.empty() ? DeviceOf("filer7", "/vol/vol7/lun7") : device, "U_7_2");
    };
}

// The rows break one thing each, and the code tells the causes apart. Connection failures show the
// mapping: a refused login gives 60520, an unreachable array 60521 and an unknown host 60522.
// Error 99 has no code of its own, so it gives 60505 with the array's own text.
INSTANTIATE_TEST_SUITE_P(
    Cases, SecondDeviceFails,
    ::testing::Values(
        SecondDeviceCase{"NotNetApp",
                         [](Job &job) {
                             // Puts a disk of another vendor on the host, which the code cannot
                             // match to a registered array.
                             sim::AddForeignDisk(sim::TheWorld(), "/dev/sdz", "ATA", "Disk",
                                                 "S3Z9NB0K1234");
                             job.Add("/dev/sdz", "U_7_2");
                         },
                         60514,
                         "[/dev/sdz] is not a NetApp device OR the NetApp filer credentials "
                         "haven't been entered OR the NetApp filer credential have been entered "
                         "incorrectly. Please check the subclient content/NetApp filer "
                         "credentials."},
        SecondDeviceCase{"SourceDeviceUnreadable", [](Job &job) { job.Add("", "U_7_2"); }, 60505,
                         "Error:Unable to get the src device to be prepared"},
        SecondDeviceCase{"SnapUuidUnreadable",
                         [](Job &job) { job.Add(DeviceOf("filer7", "/vol/vol7/lun7"), ""); }, 60505,
                         kTag + ": Error:Unable to get the SnapUUID for device [{device}]."},
        SecondDeviceCase{"NoLogin", OnFiler7([] {
                             // Only the user name is removed and the password stays, which is a
                             // different failure with a different code from the row without a
                             // password below.
                             EditEntry("filer7",
                                       [](sim::RegisteredArray &e) { e.userName.clear(); });
                         }),
                         62005, "{any}"},
        // An entry without a password gives the cache no connection at all.
        SecondDeviceCase{"NoPassword", OnFiler7([] {
                             EditEntry("filer7",
                                       [](sim::RegisteredArray &e) { e.password.clear(); });
                         }),
                         60522, ConnectionFailed("Connection error.")},
        SecondDeviceCase{"Authentication", OnFiler7([] {
                             EditEntry("filer7", [](sim::RegisteredArray &e) {
                                 // Changes the registered password while the array keeps its real
                                 // one, so the array is reached but refuses the login.
                                 e.password = "Not-The-Pass-4";
                             });
                         }),
                         60520, ConnectionFailed("Authentication failure.")},
        SecondDeviceCase{"Unreachable", OnFiler7([] {
                             // This row changes the array, not its registration: the credentials
                             // stay right, but nothing answers at the address.
                             sim::Lock lock(sim::WorldMutex());
                             for (sim::Array &array : sim::TheWorld().arrays)
                                 if (array.name == "filer7")
                                     array.reachable = false;
                         }),
                         60521, ConnectionFailed("Socket connect error.")},
        SecondDeviceCase{"UnknownHost", Faulted("OpenConnection", 2, "no such host"), 60522,
                         ConnectionFailed("Connection error.")},
        SecondDeviceCase{"OtherConnectError", Faulted("OpenConnection", 99, "odd failure"), 60505,
                         ConnectionFailed("odd failure")},
        SecondDeviceCase{"ExportRulesUnreadable",
                         Faulted("ListNfsExportRules", 16, "no such export",
                                 NfsIdentifier("/vol/vol9/exp", "filer7")),
                         60505,
                         "Error:Unable to list rules for export:[/vol/vol9/exp] on file "
                         "server:[filer7]. Error[no such export]"},
        SecondDeviceCase{
            "StoragePathUnknown",
            Faulted("GetActualStoragePathForNfsExport", 42, "gone",
                    NfsIdentifier("/vol/vol9/exp", "filer7")),
            60210,
            "Error: Unable find the actual storage path for NFS export:[/vol/vol9/exp] "
            "on filer:[filer7] error:[Snapshot creation failed because the volume "
            "does not exist.]"},
        SecondDeviceCase{"UncNotResolvable",
                         [](Job &job) { job.Add(UncIdentifier("svm1", "nosuch"), "U_7_2"); }, 62008,
                         "Failed to get file server details for UNC path[\\UNC-NT_svm1\\nosuch]. "
                         "Please make sure: 1. Path is valid 2. File server volume is online and "
                         "mounted on a junction path."}),
    [](const ::testing::TestParamInfo<SecondDeviceCase> &info) {
        // GoogleTest uses these names in the test names, so they must be unique and consist of
        // letters and digits.
        return std::string(info.param.name);
    });

// ---- the cluster-mode version check

void SetClusterVersion(int major, int minor) {
    // Sets the version on the cluster, although the tests prepare devices of its vserver svm1. It
    // must run before Prepare, which reads the version during the call.
    sim::Lock lock(sim::WorldMutex());
    for (sim::Array &array : sim::TheWorld().arrays)
        if (array.name == "cluster1")
            array.version = sim::OntapVersion{major, minor, 0};
}

TEST_F(PrepareTest, ClusterBelowOntap82FailsAsAnUnsupportedLayout) {
    SetClusterVersion(8, 1);
    AddLun("svm1", "/vol/volA/lun1", "U_7_1");

    // The job's only device fails, so the result is 1 and not 2.
    EXPECT_EQ(job.Prepare(), 1);

    const std::string text =
        "Snap backup for NetApp cluster mode is supported only for Ontap version 8.2 and later.";
    EXPECT_EQ(job[0].Status(), KDSO::SNAP_STATUS_PREPARE_FAILED);
    EXPECT_TRUE(Logged(job[0], text));
    // This has to be an assertion that stops the test, because calling back() on an empty vector
    // is undefined.
    ASSERT_FALSE(job[0].Data().errors.empty());
    EXPECT_EQ(job[0].Data().errors.back().code, HOST_ERR_STORAGE_LAYOUT);
    EXPECT_EQ(job[0].Data().errors.back().text, text);
    EXPECT_FALSE(job[0].Metadata(SM_MDT_SNAP_UUID).has_value());
}

// Being unable to read the version is kept apart from reading one that is too old: the item gets
// the general snapshot code with the array's text, not the layout code.
TEST_F(PrepareTest, UnreadableVersionFailsWithTheArrayError) {
    AddLun("svm1", "/vol/volA/lun1", "U_7_1");
    sim::FailNext("GetFileServerVersion", 13, "version read refused");

    EXPECT_EQ(job.Prepare(), 1);

    EXPECT_EQ(job[0].Status(), KDSO::SNAP_STATUS_PREPARE_FAILED);
    ASSERT_FALSE(job[0].Data().errors.empty());
    EXPECT_EQ(job[0].Data().errors.back().code, HOST_ERR_SNAPSHOT_FAILED);
    EXPECT_NE(job[0].Data().errors.back().text.find("version read refused"), std::string::npos)
        << job[0].Data().errors.back().text;
    // The "supported only for" text must not appear, since the version is unknown and may well be
    // high enough.
    EXPECT_FALSE(Logged(job[0], "Snap backup for NetApp cluster mode is supported only for Ontap "
                                "version 8.2 and later."));
}

// The cluster is at 8.1, which fails the check in the test above, so success here comes from the
// setting. The zero count shows that the version is not even read when the check is off.
TEST_F(PrepareTest, VersionCheckSwitchedOffAsksNoVersion) {
    SetClusterVersion(8, 1);
    SetRegInt("nAllowNetappCmodeSnapPriorTo8.2", 1);
    AddLun("svm1", "/vol/volA/lun1", "U_7_1");

    EXPECT_EQ(job.Prepare(), 0);
    EXPECT_EQ(job[0].Status(), KDSO::SNAP_STATUS_PREPARED);
    EXPECT_EQ(sim::CallCount("GetFileServerVersion"), 0);
}

// 8.2 is the lowest version that passes, so this test and the one with 8.1 fix both sides of the
// limit.
TEST_F(PrepareTest, Ontap82QualifiesAndIsLogged) {
    SetClusterVersion(8, 2);
    AddLun("svm1", "/vol/volA/lun1", "U_7_1");

    EXPECT_EQ(job.Prepare(), 0);
    EXPECT_TRUE(Logged(job[0], "Snap backup supported on cluster-mode file server:[svm1]"));
}

// The host's list may hold null entries: the device whose source could not be read is named
// by its place in that list.
TEST_F(PrepareTest, TheDeviceNotReachedNamesTheFailedItemByTheHostsPlace) {
    AddLun("svm1", "/vol/volA/lun1", "U_7_1");
    job.Add("", "U_7_2");
    AddLun("svm1", "/vol/volB/lun2", "U_7_3");
    // With null entries at places 1 and 3, the job's items stand at places 2, 4 and 5. The
    // unreadable item is the second in the job but the fourth in the list, so the message must say
    // "[4]".
    std::vector<KDSO::SnapInfo *> items{nullptr, &job[0], nullptr, &job[1], &job[2]};

    // Calls the function directly, because the null entries have to be in the list it receives.
    EXPECT_EQ(kdso_prepareDevices(items.data(), static_cast<std::int16_t>(items.size()), &job.util),
              2);
    EXPECT_EQ(job[0].Status(), KDSO::SNAP_STATUS_PREPARED);
    EXPECT_EQ(job[2].Status(), KDSO::SNAP_STATUS_PREPARE_FAILED);
    EXPECT_EQ(job[2].ErrorCode(), HOST_ERR_SNAPSHOT_FAILED);
    EXPECT_EQ(job[2].ErrorText(), "Not prepared: preparation stopped at item [4] of the job, "
                                  "whose source device could not be read.");
}

// ---- the call frame

TEST_F(PrepareTest, EmptyJobFails) {
    // No items and a null list with a count of 3 both fail with 1. Unprepare differs here: it
    // returns 0 in both situations.
    EXPECT_EQ(job.Prepare(), 1);
    EXPECT_EQ(kdso_prepareDevices(nullptr, 3, &job.util), 1);
}

TEST_F(PrepareTest, WorkBufferMissingTouchesNoItem) {
    AddLun("svm1", "/vol/volA/lun1", "U_7_1");
    // Drops what was logged during setup, so that the count below covers this one call.
    kdlog::ClearCapture();
    int result = 0;
    {
        // The failure is confined to this block, so that neither the setup before it nor the
        // checks after it run short of memory.
        testalloc::FailingNothrowArrays failing(1);
        result = job.Prepare();
    }
    EXPECT_EQ(result, 1);
    // The function gives up before its first status change, so the items show no trace and the
    // caller learns of the failure from the result and the log alone.
    EXPECT_TRUE(job[0].Data().statusHistory.empty());
    EXPECT_TRUE(job[0].Logs().empty());
    // Counts the matching lines to make sure that the error is logged exactly once, with the right
    // level and tag.
    int lines = 0;
    for (const kdlog::Line &line : kdlog::Captured())
        lines +=
            line.text == "Error: Unable to allocate memory." && line.level == -1 && line.tag == kTag
                ? 1
                : 0;
    EXPECT_EQ(lines, 1);
}

TEST_F(PrepareTest, CacheLockThatCannotBeMadeFailsTheCall) {
    AddLun("svm1", "/vol/volA/lun1", "U_7_1");
    {
        // The inner block releases the world's lock before Prepare starts, as the simulated calls
        // made there may need it.
        sim::Lock lock(sim::WorldMutex());
        sim::TheWorld().machine.faults.lockAllocations = 1;
    }
    EXPECT_EQ(job.Prepare(), 1);
    // As with the missing buffer, the call ends before an item is touched, so the history stays
    // empty.
    EXPECT_TRUE(job[0].Data().statusHistory.empty());
}

// One switch is set on filer7 and none on svm1, so both the "[SET]" line and the warnings for
// missing entries appear. All of them go to the first item, even those about the second item's
// array.
TEST_F(PrepareTest, PerArraySwitchesAreReportedOnTheFirstItem) {
    {
        sim::Lock lock(sim::WorldMutex());
        for (sim::RegisteredArray &entry : sim::TheWorld().product.arrays)
            if (entry.name == "filer7")
                entry.filerConfig["SMCONFIG_NAME_TURN_OFF_SNAPSHOT_SCHEDULE"] = 1;
    }
    AddLun("svm1", "/vol/volA/lun1", "U_7_1");
    AddLun("filer7", "/vol/vol7/lun7", "U_7_2");

    EXPECT_EQ(job.Prepare(), 0);

    EXPECT_TRUE(Logged(job[0], "Warn:Failed to get Filer Config[SMCONFIG_NAME_TURN_OFF_SNAPSHOT_"
                               "SCHEDULE] for array[svm1]"));
    EXPECT_TRUE(Logged(job[0], "Filer Config:[SMCONFIG_NAME_TURN_OFF_SNAPSHOT_SCHEDULE]-[SET]"));
    EXPECT_TRUE(Logged(job[0], "Warn:Failed to get Filer Config[SMCONFIG_NAME_TURN_OFF_SNAPSHOT_"
                               "AUTODELETE_OPTION] for array[filer7]"));
    for (const std::string &text : LogTexts(job[1]))
        EXPECT_EQ(text.find("Filer Config"), std::string::npos) << text;
    // The last device's array turned the switch on: the volume phase acts on it.
    EXPECT_GE(sim::CallCount("TurnOffSnapSchedule"), 1);
    // The autodelete switch was set for neither array, so the volume phase must leave that option
    // alone.
    EXPECT_EQ(sim::CallCount("SetSnapShotAutoDeleteOption"), 0);
}

TEST(PrepareValues, ConnectTypesAsStored) {
    EXPECT_STREQ(ConnectTypeText(MONTAP_CONNECT_RPC), "MONTAP_CONNECT_RPC");
    EXPECT_STREQ(ConnectTypeText(MONTAP_CONNECT_HTTP), "MONTAP_CONNECT_HTTP");
    EXPECT_STREQ(ConnectTypeText(MONTAP_CONNECT_HTTPS), "MONTAP_CONNECT_HTTPS");
    // 7 is none of the types checked above, and such a value falls back to the HTTP text.
    EXPECT_STREQ(ConnectTypeText(static_cast<montapConnectType>(7)), "MONTAP_CONNECT_HTTP");
    VolumeInfo_t volume;
    // The largest unsigned 64-bit value. Formatting it as a signed number would give -1, so the
    // expected text proves that the size is treated as unsigned.
    volume.llTotalSize = 18446744073709551615ULL;
    volume.llUsedSize = 0;
    EXPECT_EQ(VolumeSizeText(volume), "18446744073709551615|0");
}

// ---- unprepare

TEST_F(PrepareTest, UnprepareClearsTheSnapshotLocationWithoutArrayCalls) {
    AddLun("svm1", "/vol/volA/lun1", "U_7_1");
    AddLun("filer7", "/vol/vol7/lun7", "U_7_2");
    // Unprepare needs a stored location to clear, so the test stops here if preparation did not
    // succeed.
    ASSERT_EQ(job.Prepare(), 0);
    // The lambda is called at once and exists to limit the lock to reading the count; the lock is
    // free again before Unprepare runs.
    const std::size_t callsBefore = [] {
        sim::Lock lock(sim::WorldMutex());
        return sim::TheWorld().counters.log.size();
    }();

    EXPECT_EQ(job.Unprepare(), 0);

    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(job[i].Status(), KDSO::SNAP_STATUS_UNPREPARED);
        EXPECT_FALSE(job[i].Metadata(SM_MDT_SNAP_UUID).has_value());
        // The last write has to be a clearing, which tells a location that was removed from one
        // that was never stored.
        EXPECT_EQ(Writes(job[i], SM_MDT_SNAP_UUID).back(), "<cleared>");
        // Only the snapshot's location is removed; the file server's name stays on the item.
        EXPECT_TRUE(job[i].Metadata(SM_MDT_SNAP_PRI_FILER_SCSI_INQ_NAME).has_value());
    }
    sim::Lock lock(sim::WorldMutex());
    // The log of array calls has not grown, so Unprepare worked on the items' metadata alone.
    EXPECT_EQ(sim::TheWorld().counters.log.size(), callsBefore);
}

// A null list with a count of 2 and a null utility pointer are accepted as well, and the result is
// success.
TEST_F(PrepareTest, UnprepareOfNothingSucceeds) {
    EXPECT_EQ(job.Unprepare(), 0);
    EXPECT_EQ(kdso_unprepareDevices(nullptr, 2, nullptr), 0);
}

} // namespace
