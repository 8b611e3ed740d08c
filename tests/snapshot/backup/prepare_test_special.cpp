// kdso_prepareDevices for the devices that take another road: clones the product made,
// replication destinations, volumes of the product's own cloning, and file servers that
// array management does not know yet.
#include "prepare_test_world.h"

#include "host/HostVocabulary.h"
#include "sim/Counters.h"
#include "sim/HostDevices.h"
#include "sim/World.h"

#include <gtest/gtest.h>

namespace {

using namespace preparetest;

// Must stay equal to preparetest::kStartTime written as text, because preparation ends the names
// it makes with that time: job id C_1_2 gives C_1_2_1767225600.
const std::string T = "1767225600";
const std::string kTag = "KDSnapEngineNetApp::kdso_prepareDevices";

// Each test adds items, plants what the host would already know about them, runs job.Prepare()
// once and then reads the outcome back from the items: metadata, status, error code and text, and
// reports. The world is rebuilt for every test, so edits to its inquiry names or settings do not
// reach the next one. Snapshot locations have four fields, server|volume|snapshot|path, and the
// tests turn on which of these come from the stored value and which are made anew.
class PrepareSpecialTest : public ::testing::Test {
  protected:
    void SetUp() override { BuildPrepareWorld(); }

    // An item whose host already knows its array entry and a stored snapshot location.
    std::size_t AddKnown(const std::string &device, const std::string &uuid, std::uint32_t options,
                         const std::string &arrayName, const std::string &location) {
        const std::size_t i = job.Add(device, uuid, options);
        job[i].Update([&](hostsim::ItemData &d) {
            d.arrayName = arrayName;
            // An empty location leaves the key absent instead of storing an empty string; the two
            // tests of a missing location depend on that.
            if (!location.empty())
                d.metadata[SM_MDT_SNAP_UUID] = {location};
        });
        return i;
    }

    // Returns the names of the product SDK calls in the order they were recorded, copied under the
    // lock so that the comparison itself runs without holding it.
    std::vector<std::string> SdkCalls() {
        sim::Lock lock(sim::WorldMutex());
        std::vector<std::string> names;
        for (const sim::SdkCall &call : sim::TheWorld().product.sdkCalls)
            names.push_back(call.function);
        return names;
    }

    Job job;
};

// ---- clones made by the product

TEST_F(PrepareSpecialTest, CloneIsNamedAnewAtItsSourcesLocation) {
    // The device is the clone (lun3); its stored location is that of the source (lun1).
    AddKnown(DeviceOf("svm1", "/vol/volA/lun3"), "C_1_2", SNAP_OPT_PRODUCT_CLONE, "svm1",
             "svm1|volA|old_snap_1|/vol/volA/lun1");

    EXPECT_EQ(job.Prepare(), 0);

    // Two locations are written with the same new name but different paths: the clone's own entry
    // ends in lun3, the regular one in lun1. Server and volume come from the stored location, and
    // its old_snap_1 gives way to the new name.
    EXPECT_EQ(job[0].Metadata(SM_MDT_CLONE_SNAP_UUID), "svm1|volA|C_1_2_" + T + "|/vol/volA/lun3");
    // The location planted by AddKnown does not count as a write, so the first write is already
    // the new one.
    EXPECT_EQ(FirstWrite(job[0], SM_MDT_SNAP_UUID), "svm1|volA|C_1_2_" + T + "|/vol/volA/lun1");
    EXPECT_EQ(job[0].Data().snapName, "C_1_2_" + T);
    EXPECT_EQ(job[0].Status(), KDSO::SNAP_STATUS_PREPARED);
    EXPECT_TRUE(Reported(job[0], "Preparing a clone for the snapshot operation."));
    EXPECT_TRUE(Reported(job[0], kTag + ": Setting Metadata [svm1|volA|C_1_2_" + T +
                                     "|/vol/volA/lun3] for clone device [" +
                                     job[0].Data().sourceDevice + "]"));
    // None of the regular device's metadata.
    EXPECT_TRUE(Writes(job[0], SM_MDT_SNAP_PRI_FILER_SCSI_INQ_NAME).empty());
    EXPECT_TRUE(Writes(job[0], SM_MDT_CONNECT_TYPE).empty());
    EXPECT_TRUE(Writes(job[0], SM_MDT_FS_INFO).empty());
}

TEST_F(PrepareSpecialTest, CloneWithoutStoredLocationFails) {
    AddKnown(DeviceOf("svm1", "/vol/volA/lun3"), "C_1_2", SNAP_OPT_PRODUCT_CLONE, "svm1", "");

    // The stored location is the only source for the clone's filer and volume, so without it the
    // device fails and no clone location is written. The error text is compared exactly, including
    // the double space in "snap  UUID".
    EXPECT_EQ(job.Prepare(), 1);
    EXPECT_EQ(job[0].ErrorCode(), 62008);
    EXPECT_EQ(job[0].ErrorText(),
              kTag + ": Error:This seems to be a snap of a clone but the snap  UUID seems to be "
                     "missing. Unable to get the filer and volume information from the clone "
                     "information");
    EXPECT_FALSE(job[0].Metadata(SM_MDT_CLONE_SNAP_UUID).has_value());
}

// ---- replication destinations

TEST_F(PrepareSpecialTest, ReplicationDestinationKeepsItsStoredName) {
    // The server name inside the identifier is deliberately a wrong one. The inquiry name expected
    // below is filer7, the array name the item already carries.
    AddKnown(NfsIdentifier("/vol/vol9/exp", "ignored"), "R_1_1", SNAP_OPT_LREP_DESTINATION,
             "filer7", "filer7|vol9|lrep_snap|/vol/vol9/exp");

    EXPECT_EQ(job.Prepare(), 0);

    EXPECT_TRUE(Logged(job[0], "Preparing a LREP device"));
    EXPECT_EQ(job[0].Metadata(SM_MDT_SNAP_UUID), "filer7|vol9|lrep_snap|/vol/vol9/exp");
    EXPECT_EQ(job[0].Metadata(SM_MDT_SNAP_PRI_FILER_SCSI_INQ_NAME), "filer7");
    // The name is the third field of the stored location. It is not built from the job id, so
    // neither R_1_1 nor the start time appears in it.
    EXPECT_EQ(job[0].Data().snapName, "lrep_snap");
    // No device type: no export rules are read.
    EXPECT_EQ(sim::CallCount("ListNfsExportRules"), 0);
    EXPECT_TRUE(Writes(job[0], SM_MDT_FS_INFO).empty());
}

TEST_F(PrepareSpecialTest, ReplicationDestinationTakesTheStoredInquiryName) {
    AddKnown("{type:nfs}", "R_1_1",
             SNAP_OPT_LREP_DESTINATION | SNAP_OPT_LREP_INQ_NAME_FROM_METADATA, "filer7",
             "filer7|vol9|lrep_snap|/vol/vol9/exp");
    job[0].Update([](hostsim::ItemData &d) {
        d.metadata[SM_MDT_SNAP_PRI_FILER_SCSI_INQ_NAME] = {"10.0.2.1"};
    });

    EXPECT_EQ(job.Prepare(), 0);
    EXPECT_EQ(Writes(job[0], SM_MDT_SNAP_PRI_FILER_SCSI_INQ_NAME),
              std::vector<std::string>{"10.0.2.1"});
    EXPECT_EQ(job[0].Metadata(SM_MDT_SNAP_UUID), "filer7|vol9|lrep_snap|/vol/vol9/exp");
}

TEST_F(PrepareSpecialTest, ReplicationDestinationWithoutLocationFails) {
    // The same kind of device with no stored location. The code is 62008, as for a clone, and only
    // the text tells the two cases apart.
    AddKnown("{type:nfs}", "R_1_1", SNAP_OPT_LREP_DESTINATION, "filer7", "");

    EXPECT_EQ(job.Prepare(), 1);
    EXPECT_EQ(job[0].ErrorCode(), 62008);
    EXPECT_EQ(job[0].ErrorText(),
              kTag + ": Error:This seems to be a LREP destination snap but the snap  UUID seems "
                     "to be missing. Unable to get the filer and volume information from the "
                     "clone information");
}

// ---- volumes of the product's own cloning

struct CloneVolumeCase {
    const char *name;
    bool partialSuccessFlag;
    int allowSetting; // nNetAppSnapAllowOrvantaClones; 0 leaves it absent
    // What Prepare returns: 0 when both devices are prepared, 1 when neither is, 2 when one is and
    // the other is not.
    int result;
    int firstState;
    int secondState; // the next device's state (not prepared when the call ends first)
    // Null means that no further report is checked.
    const char *lastReport;
    int firstCode; // a refused or skipped device carries the refusal as its reason
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const CloneVolumeCase &c, std::ostream *os) {
    *os << c.name;
}

class CloneVolumeTable : public PrepareSpecialTest,
                         public ::testing::WithParamInterface<CloneVolumeCase> {};

TEST_P(CloneVolumeTable, RefusedSkippedOrAllowed) {
    const CloneVolumeCase &c = GetParam();
    const std::string device = AddProductCloneVolumeLun();
    if (c.allowSetting)
        SetRegInt("nNetAppSnapAllowOrvantaClones", c.allowSetting);
    // The clone volume's LUN goes first and an ordinary LUN of another filer second, so the second
    // device's state shows whether the call went on after the first.
    job.Add(device, "K_7_1");
    if (c.partialSuccessFlag) {
        // The flag is set on the first item only, the one that is going to be refused.
        job[0].Update([](hostsim::ItemData &d) {
            d.values64[KDSO::GET_SNAP_ACTION_FLAGS] = SNAP_ACTION_PARTIAL_PREPARE_SUCCESS;
        });
    }
    job.Add(DeviceOf("filer7", "/vol/vol7/lun7"), "K_7_2");

    EXPECT_EQ(job.Prepare(), c.result);

    // The refusal is reported in all three cases, even when the setting lets the device through.
    // What differs is whether it also becomes the item's error, which the check of firstCode
    // covers.
    EXPECT_TRUE(Reported(job[0], kTag +
                                     ": Error: NetApp volume  [data_KDclone1] is a clone "
                                     "volume created by Orvanta. Clones created by Orvanta are "
                                     "temporary and are not supported for Keelwarden operation."));
    if (c.lastReport) {
        EXPECT_TRUE(Reported(job[0], c.lastReport));
    }
    EXPECT_EQ(job[0].Status(), c.firstState);
    EXPECT_EQ(job[0].ErrorCode(), c.firstCode);
    if (c.firstCode != 0) {
        EXPECT_EQ(job[0].ErrorText(),
                  kTag + ": Error: NetApp volume  [data_KDclone1] is a clone volume created by "
                         "Orvanta. Clones created by Orvanta are temporary and are not supported "
                         "for Keelwarden operation.");
    }
    EXPECT_EQ(job[1].Status(), c.secondState);
}

// With the flag, the first device fails, the second is still prepared and the result is 2. Without
// it, the call ends at the first device, and the second is marked failed although nothing is wrong
// with it. With the setting at 1, both are prepared and the first carries no error code.
INSTANTIATE_TEST_SUITE_P(
    Cases, CloneVolumeTable,
    ::testing::Values(
        CloneVolumeCase{"Skipped", true, 0, 2, KDSO::SNAP_STATUS_PREPARE_FAILED,
                        KDSO::SNAP_STATUS_PREPARED,
                        "Prepare failed for volume, continue as partial success flag is set",
                        HOST_ERR_STORAGE_LAYOUT},
        CloneVolumeCase{"Refused", false, 0, 1, KDSO::SNAP_STATUS_PREPARE_FAILED,
                        KDSO::SNAP_STATUS_PREPARE_FAILED, nullptr, HOST_ERR_STORAGE_LAYOUT},
        CloneVolumeCase{
            "Allowed", true, 1, 0, KDSO::SNAP_STATUS_PREPARED, KDSO::SNAP_STATUS_PREPARED,
            "RegKey to allow Orvanta Clones to be part of Keelwarden operation is set. ", 0}),
    [](const ::testing::TestParamInfo<CloneVolumeCase> &info) {
        // The returned text becomes the last part of the test's name, so GoogleTest requires each
        // to be unique and made of letters, digits or underscores.
        return std::string(info.param.name);
    });

// ---- file servers array management does not know

TEST_F(PrepareSpecialTest, UnknownVserverIsRegisteredAndTheCallLogsOut) {
    {
        sim::Lock lock(sim::WorldMutex());
        // The host now knows svm2 under the name svm2-data. The error texts and the inquiry name
        // use svm2-data, while the snapshot location keeps the vserver's own name svm2.
        sim::TheWorld().hostDevices.inquiryNames["svm2"] = "svm2-data";
    }
    job.Add(DeviceOf("svm2", "/vol/vol2/lun5"), "V_7_1");

    EXPECT_EQ(job.Prepare(), 0);

    const std::string first =
        kTag +
        ": Error:Unable to set the login credentials for array [svm2-data]. If the sub "
        "client contents are LUNs which is from a vfiler/vserver, the corresponding "
        "\t\t\tvfiler/vserver would be added automatically else please make sure the array "
        "information has been entered for device [" +
        job[0].Data().sourceDevice + "] in the DB using array management.";
    // The item ends up prepared and still carries the error of the first login attempt:
    // registering the vserver lets the device continue but does not clear the reason. Success
    // therefore has to be read from the status, not from a zero error code.
    EXPECT_EQ(job[0].Status(), KDSO::SNAP_STATUS_PREPARED);
    EXPECT_EQ(job[0].ErrorCode(), 62005);
    EXPECT_EQ(job[0].ErrorText(), first);
    EXPECT_EQ(job[0].Metadata(SM_MDT_SNAP_UUID), "svm2|vol2|V_7_1_" + T + "|/vol/vol2/lun5");
    EXPECT_EQ(job[0].Metadata(SM_MDT_SNAP_PRI_FILER_SCSI_INQ_NAME), "svm2-data");
    // The registration's own session, then the call's log-out at its end (which, finding no
    // session, de-initialises the SDK).
    EXPECT_EQ(SdkCalls(),
              (std::vector<std::string>{"UxSDKInitialize", "UxSDKLoginApi", "UxSDKUxExecute_NOSTL",
                                        "UxSDKLogout", "UxSDKDeInitialize", "UxSDKLogout",
                                        "UxSDKDeInitialize"}));
}

TEST_F(PrepareSpecialTest, RegistrationRefusedEndsTheCall) {
    {
        sim::Lock lock(sim::WorldMutex());
        sim::TheWorld().hostDevices.inquiryNames["svm2"] = "svm2-data";
        // With this setting the vserver is not registered. The call list at the end shows neither
        // an initialise nor a login, so the refusal comes before any SDK session is opened.
        sim::TheWorld().product.mmConfig["MMS2_CONFIG_SNAP_MULTI_TENANT_SITE"] = 1;
    }
    job.Add(DeviceOf("svm2", "/vol/vol2/lun5"), "V_7_1");

    EXPECT_EQ(job.Prepare(), 1);

    EXPECT_EQ(job[0].Status(), KDSO::SNAP_STATUS_PREPARE_FAILED);
    // The code is the same as that of the failed login, but the text now speaks of the failed
    // registration.
    EXPECT_EQ(job[0].ErrorCode(), 62005);
    EXPECT_EQ(job[0].ErrorText(),
              kTag + ": Error:Unable to add the array [svm2-data] in array management");
    // The call still ends with the log-out the attempt asks for.
    EXPECT_EQ(SdkCalls(), (std::vector<std::string>{"UxSDKLogout", "UxSDKDeInitialize"}));
}

} // namespace
