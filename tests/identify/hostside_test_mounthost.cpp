// GetFilerNameFromScsiInquiry, the data-interface choice and IsInterfaceReachable.
#include "hostside_test_support.h"

#include "LogCapture.h"
#include "devices_test_world.h"

#include "identify/InterfaceProbe.h"
#include "identify/MountHost.h"
#include "kd/KDPlatformInfo.h"
#include "kd/KdNet.h"
#include "sim/Builder.h"
#include "sim/Counters.h"
#include "sim/Faults.h"

namespace {

using hostsim::Answer;
using hostsim::Op;

// This and the two constants below are keys into the item's metadata map; the tests store the copy
// identifier and the two inquiry names under them.
const int kCopyUuid = 29;
const int kPrimaryInquiryName = 33;
const int kSecondaryInquiryName = 34;
// A bit in the item's optionBits. When set, a primary snapshot too goes through the choice of a
// data interface.
const std::uint32_t kSecondaryCopyMount = 0x1000000;

// Cluster c1 with nodes n1 and n2; vserver svm1 (reached through c1's login) with NFS
// interfaces a (10.1.1.1) on n1 and b (10.1.1.2) on n2, CIFS interface c (10.1.1.5) on n2;
// vol1 on aggr2 of n2. 7-mode filer f7 (10.2.0.1) with interfaces e0a (10.2.0.2) and e0b
// (10.2.0.3).
class MountHost : public hostside::HostSideTest {
  protected:
    // The credentials and the connection describe the same login twice, since the function under
    // test takes both. For svm1 that is the cluster's admin account, so the physical filer is c1
    // and the vserver is named separately; f7 is addressed directly.
    void SetUp() override {
        hostside::BuildCluster();
        sim::Builder()
            .Cluster("c1")
            .Node("n2")
            .Aggregate("aggr1", "n1")
            .Aggregate("aggr2", "n2")
            .Vserver("svm1")
            .Lif("svm1-a", "10.1.1.1", sim::Role::Nfs, "n1")
            .Lif("svm1-b", "10.1.1.2", sim::Role::Nfs, "n2")
            .Lif("svm1-c", "10.1.1.5", sim::Role::Cifs, "n2")
            .Volume("vol1", "aggr2")
            .Filer("f7")
            .Address("10.2.0.1")
            .Login("root", "f7-Secret-3")
            .Lif("e0a", "10.2.0.2", sim::Role::Nfs)
            .Lif("e0b", "10.2.0.3", sim::Role::Nfs);
        vserverCreds.sArrayName = "svm1";
        vserverCreds.sClusterName = "c1";
        vserverCreds.sUserName = "admin";
        vserverCreds.sPassword = "c1-Secret-1";
        vserver.SetConnectType(MONTAP_CONNECT_HTTP);
        vserver.SetFileServerName("svm1");
        vserver.SetPhysicalFiler("c1");
        vserver.SetVserver("svm1");
        vserver.SetLogin("admin");
        vserver.SetPassword("c1-Secret-1", false);
        filerCreds.sArrayName = "f7";
        filerCreds.sUserName = "root";
        filerCreds.sPassword = "f7-Secret-3";
        hostside::Aim(filer, "f7", "root", "f7-Secret-3");
    }

    // Replaces the value stored for this type, so a test can call it again without piling up
    // entries.
    void SetMetadata(int type, const std::string &value) {
        item.Update([&](hostsim::ItemData &d) { d.metadata[type] = {value}; });
    }

    // Both entries are needed on the secondary path: the copy identifier is read first, and the
    // inquiry name only if that was found.
    void Secondary(const std::string &inquiryName) {
        SetMetadata(kCopyUuid, "svm1|vol1|snap1|/vol/vol1");
        SetMetadata(kSecondaryInquiryName, inquiryName);
    }

    // Resets name to a stale value, so each assertion on it proves that this call wrote it. By
    // default it asks for operation 1, a mount; the tests pass 2 for a revert. The remaining flags
    // are off unless a test sets them.
    bool Ask(const _NAArrayNameAndCreds &creds, ManageONTAP *ontap, const std::string &nodeType,
             const std::string &protocol, int operation = 1, bool skipProbe = false,
             bool moved = false, bool lrep = false) {
        name = "stale";
        return GetFilerNameFromScsiInquiry(77, &item, creds, "vol1", name, nodeType, skipProbe,
                                           protocol, operation, ontap, moved, lrep);
    }

    // Switches the NFS port 2049 only; CIFS probes use another port and are not affected.
    void Listen(const std::string &address, bool up) { kdnet::SetListener(address, 2049, up); }

    _NAArrayNameAndCreds vserverCreds;
    _NAArrayNameAndCreds filerCreds;
    ManageONTAP vserver{77};
    ManageONTAP filer{77};
    std::string name;
};

TEST_F(MountHost, PrimarySnapshotTakesItsStoredNameAndTheOverrideOnMountOnly) {
    SetMetadata(kPrimaryInquiryName, "fas-inquiry");
    ASSERT_TRUE(Ask(vserverCreds, &vserver, kPrimaryDataNodeType, "nfs"));
    EXPECT_EQ("fas-inquiry", name);
    // The empty method name counts calls of every kind, so this covers the whole array interface.
    EXPECT_EQ(0, sim::CallCount("")) << "no array is asked for a primary snapshot";
    EXPECT_FALSE(vserver.IsConnected());

    // The key is built from the array name in the credentials, here svm1, and not from the inquiry
    // name.
    kdsettings::SetAgentString("svm1_DataIPORHostNameForMount", "10.7.7.7");
    ASSERT_TRUE(Ask(vserverCreds, &vserver, kPrimaryDataNodeType, "nfs", 1));
    EXPECT_EQ("10.7.7.7", name);
    // No connection is passed, which works because the stored name is enough in this case.
    ASSERT_TRUE(Ask(vserverCreds, nullptr, kPrimaryDataNodeType, "lun", 2));
    EXPECT_EQ("fas-inquiry", name) << "revert ignores the override";
}

// One way for a metadata read to go wrong, with the exact warning that the item's log must then
// hold.
struct MissingCase {
    const char *name;
    std::string nodeType;
    int readsBeforeFailure; // -1: no read fails, the stored value is empty
    std::string warning;
};

TEST_F(MountHost, MissingOrEmptyMetadataLeavesTheArrayNameAndSkipsTheRest) {
    kdsettings::SetAgentString("svm1_DataIPORHostNameForMount", "10.7.7.7");
    item.Update([](hostsim::ItemData &d) { d.optionBits = kSecondaryCopyMount; });
    const MissingCase cases[] = {
        {"primary name unreadable", kPrimaryDataNodeType, 0,
         "Warning:Unable to get metadata SM_MDT_SNAP_PRI_FILER_SCSI_INQ_NAME for device, this "
         "could be a snap created by an older version, ignoring this error"},
        {"primary name empty", kPrimaryDataNodeType, -1,
         "Warning:metadata SM_MDT_SNAP_PRI_FILER_SCSI_INQ_NAME is empty, this could be a snap "
         "created by an older version, ignoring this error"},
        {"copy UUID unreadable", "Backup", 0,
         "Warning:Unable to get metadata SM_MDT_COPY_UUID for device, this could be a snap "
         "created by an older version, ignoring this error."},
        {"copy UUID empty", "Backup", -1,
         "Warning:Volume name [vol1] suggests that this is a secondary snapshot but metadata "
         "SM_MDT_COPY_UUID for device seems to be empty, ignoring this error."},
        {"secondary name unreadable", "Backup", 1,
         "Warning:Unable to get metadata SM_MDT_SNAP_SEC_FILER_SCSI_INQ_NAME for device, this "
         "could be a snap created by an older version, ignoring this error"},
        {"secondary name empty", "Backup", -1,
         "Warning:metadata SM_MDT_SNAP_SEC_FILER_SCSI_INQ_NAME is empty, this could be a snap "
         "created by an older version, ignoring this error"},
    };
    for (const MissingCase &c : cases) {
        // For the secondary name to be read at all, a valid copy identifier has to be in place, so
        // only these cases store one.
        const bool secondaryName = std::string(c.name).find("secondary name") == 0;
        item.Update([&](hostsim::ItemData &d) {
            d.metadata.clear();
            d.logs.clear();
            if (secondaryName)
                d.metadata[kCopyUuid] = {"svm1|vol1|snap1|/vol/vol1"};
        });
        // Removes answers that an earlier case may have left in the queue, since a case with -1
        // relies on plain host answers.
        item.Script().Clear(Op::GetSnapMetadata);
        if (c.readsBeforeFailure >= 0) {
            // The given number of reads is answered normally and the next one fails. With 0 the
            // first read fails; with 1 the copy identifier is read and the failure hits the
            // secondary name.
            item.Script().Push(Op::GetSnapMetadata, Answer::AsHost(), c.readsBeforeFailure);
            item.Script().Push(Op::GetSnapMetadata, Answer::Fail(1));
        }
        EXPECT_TRUE(Ask(vserverCreds, &vserver, c.nodeType, "nfs")) << c.name;
        EXPECT_EQ("svm1", name) << c.name;
        EXPECT_EQ(1, kdtest::CountEqual(item.Logs(), c.warning)) << c.name;
    }
    EXPECT_EQ(0, sim::CallCount(""));
}

// One choice of interface: which of svm1-a and svm1-b answer, whether they are probed, and the
// resulting name or address.
struct ChoiceCase {
    const char *name;
    std::string protocol;
    bool aUp;
    bool bUp;
    bool skipProbe;
    std::string expected;
};

// The volume lies on aggr2 of n2, so svm1-b is the near interface and svm1-a the far one. Near
// interfaces are returned by name, but the far one that answers is returned by address, 10.1.1.1.
// If none answers the first listed is taken, wherever it sits; without probing, the first on the
// node.
TEST_F(MountHost, ClusterChoicePrefersAnAnsweringInterfaceOnTheAggregatesNode) {
    const ChoiceCase cases[] = {
        {"both answer: the one on the volume's node", "nfs", true, true, false, "svm1-b"},
        {"on-node one silent: the last answering one off the node", "nfs", true, false, false,
         "10.1.1.1"},
        {"none answers: the first listed", "nfs", false, false, false, "svm1-a"},
        {"not probed: the first on the node", "nfs", false, false, true, "svm1-b"},
        {"CIFS interfaces for unc", "unc", false, false, false, "svm1-c"},
    };
    for (const ChoiceCase &c : cases) {
        // Listener states outlast a case, so both are set each time instead of relying on a
        // default.
        Listen("10.1.1.1", c.aUp);
        Listen("10.1.1.2", c.bUp);
        kdlog::ClearCapture();
        // The list of attempts grows over all cases, so the unprobed case compares with the size
        // before its own call.
        const std::size_t attemptsBefore = kdnet::ConnectAttempts().size();
        Secondary("svm1-inquiry");
        ASSERT_TRUE(Ask(vserverCreds, &vserver, "Backup", c.protocol, 2, c.skipProbe)) << c.name;
        EXPECT_EQ(c.expected, name) << c.name;
        if (c.skipProbe) {
            EXPECT_EQ(attemptsBefore, kdnet::ConnectAttempts().size()) << c.name;
        }
        // Each probe has to close its socket, whether the connection succeeded or not.
        EXPECT_EQ(0u, kdnet::OpenSockets()) << c.name;
    }
}

// The setting has the same effect as the skipProbe argument, which stays false here. The option
// bit sends a primary snapshot into the interface choice; without it the result would be the
// stored "fas-inquiry".
TEST_F(MountHost, SkipSettingTurnsProbingOffAndSecondaryCopyOptionChoosesForPrimary) {
    kdsettings::SetAgentInt("nSkipDataInterfaceValidation", 1);
    SetMetadata(kPrimaryInquiryName, "fas-inquiry");
    item.Update([](hostsim::ItemData &d) { d.optionBits = kSecondaryCopyMount; });
    ASSERT_TRUE(Ask(vserverCreds, &vserver, kPrimaryDataNodeType, "nfs", 2));
    EXPECT_EQ("svm1-b", name);
    EXPECT_TRUE(kdnet::ConnectAttempts().empty());
}

// This failure is a real one, unlike missing metadata: the call returns false and sets code and
// text on the item. The name already read from the metadata remains, and the mount override is not
// applied on top of it.
TEST_F(MountHost, UnreadableVserverFailsWithItsErrorAndKeepsTheStoredName) {
    Secondary("svm1-inquiry");
    kdsettings::SetAgentString("svm1_DataIPORHostNameForMount", "10.7.7.7");
    // The array's own message has to turn up inside the item's error text, so the rule carries a
    // recognizable one.
    sim::FaultRule rule;
    rule.method = "GetVserverList";
    rule.error = 13;
    rule.text = "vserver list refused";
    {
        sim::Lock lock(sim::WorldMutex());
        sim::TheWorld().faults.rules.push_back(rule);
    }
    EXPECT_FALSE(Ask(vserverCreds, &vserver, "Backup", "nfs", 1));
    EXPECT_EQ("svm1-inquiry", name) << "no override after the failure";
    EXPECT_EQ(60002, item.ErrorCode());
    EXPECT_EQ("Error:Unable to get nfs/cifs interface for vserver:[svm1].Error[vserver list "
              "refused]",
              item.ErrorText());
}

// For a moved snapshot the stored inquiry name still points to the old array, so the name from the
// credentials replaces it. This needs no connection.
TEST_F(MountHost, MovedSnapshotIsReachedUnderTheNewArraysName) {
    Secondary("old-inquiry");
    ASSERT_TRUE(Ask(vserverCreds, nullptr, "Backup", "lun", 1, false, true));
    EXPECT_EQ("svm1", name);
}

// The candidates are tried in order: the filer's name, its address, then its interfaces. With e0a
// down, e0b is the first to answer; with e0b down as well, the choice falls back to the first
// candidate, f7.
TEST_F(MountHost, FilerChoiceTakesTheFirstAnsweringAliasElseTheFirst) {
    Secondary("f7-inquiry");
    Listen("10.2.0.2", false);
    ASSERT_TRUE(Ask(filerCreds, &filer, "Backup", "nfs", 2));
    EXPECT_EQ("e0b", name) << "f7 and 10.2.0.1 do not answer on 2049, e0a is down";

    Listen("10.2.0.3", false);
    ASSERT_TRUE(Ask(filerCreds, &filer, "Backup", "nfs", 2));
    EXPECT_EQ("f7", name);

    // e0a answers again, yet f7 is returned: with probing skipped the first candidate is taken
    // untested, and the number of attempts does not change.
    Listen("10.2.0.2", true);
    const std::size_t attempts = kdnet::ConnectAttempts().size();
    ASSERT_TRUE(Ask(filerCreds, &filer, "Backup", "nfs", 2, true));
    EXPECT_EQ("f7", name);
    EXPECT_EQ(attempts, kdnet::ConnectAttempts().size());
}

// The two calls differ only in the last flag. With it the system name from the credentials is
// used, without it the stored inquiry name stays.
TEST_F(MountHost, ReplicaLunOnAFilerIsReachedUnderTheSystemName) {
    Secondary("f7-inquiry");
    ASSERT_TRUE(Ask(filerCreds, &filer, "Backup", "lun", 2, false, false, true));
    EXPECT_EQ("f7", name);
    ASSERT_TRUE(Ask(filerCreds, &filer, "Backup", "lun", 2, false, false, false));
    EXPECT_EQ("f7-inquiry", name) << "without the replica option";
}

// One port look-up; a portSetting of 0 means that the setting is not written at all.
struct ProbeCase {
    const char *name;
    std::string address;
    std::string protocol;
    int portSetting; // 0: none
    int expectedPort;
};

// A setting of at least 1 overrides the protocol's port, so 2050 serves both nfs and unc, while -4
// is ignored and unc keeps 445. A protocol that is neither of the two has port 0.
TEST(InterfaceProbe, PortFollowsProtocolAndSetting) {
    const ProbeCase cases[] = {
        {"nfs", "nas-a", "nfs", 0, 2049},
        {"cifs", "nas-a", "unc", 0, 445},
        {"other protocol", "nas-a", "lun", 0, 0},
        {"setting for nfs", "nas-a", "nfs", 2050, 2050},
        {"setting for cifs", "nas-a", "unc", 2050, 2050},
        {"setting below 1 ignored", "nas-a", "unc", -4, 445},
    };
    for (const ProbeCase &c : cases) {
        // Clears the port setting of the previous case, which is stored under the same address.
        sim::ResetWorld();
        // The key is the letter n, the address and a fixed ending, which gives the double n for
        // nas-a.
        if (c.portSetting)
            kdsettings::SetAgentInt("nnas-a_NetworkSharePort", c.portSetting);
        EXPECT_EQ(c.expectedPort, InterfaceProbePort(c.address, c.protocol)) << c.name;
    }
}

TEST(InterfaceProbe, ConnectsOnceToTheResolvedAddressAndClosesTheSocket) {
    kdnet::AddName("nas-a", {"10.5.0.1"});
    kdnet::SetListener("10.5.0.1", 2050, true);
    kdsettings::SetAgentInt("nnas-a_NetworkSharePort", 2050);
    EXPECT_TRUE(IsInterfaceReachable(77, "nas-a", "nfs"));
    EXPECT_TRUE(IsInterfaceReachable(77, "nas-a", "unc")) << "the setting serves CIFS too";
    kdnet::SetListener("10.5.0.1", 2050, false);
    EXPECT_FALSE(IsInterfaceReachable(77, "nas-a", "nfs"));
    const std::vector<kdnet::Attempt> attempts = kdnet::ConnectAttempts();
    ASSERT_EQ(3u, attempts.size());
    EXPECT_EQ("10.5.0.1", attempts[0].address);
    EXPECT_EQ(2050, attempts[0].port);
    EXPECT_TRUE(attempts[0].connected);
    EXPECT_EQ(0u, kdnet::OpenSockets());
}

// Three ways to fail before a connection is tried: an empty address, a name that does not resolve,
// and a socket that cannot be created. The list of attempts must still be empty after all three.
TEST(InterfaceProbe, NothingToConnectToFailsWithoutASocketLeft) {
    EXPECT_FALSE(IsInterfaceReachable(77, "", "nfs"));
    EXPECT_FALSE(IsInterfaceReachable(77, "nowhere", "nfs"));
    kdnet::AddName("nas-b", {"10.5.0.2"});
    kdnet::SetListener("10.5.0.2", 2049, true);
    {
        sim::Lock lock(sim::WorldMutex());
        // Makes exactly one socket creation fail. The same probe succeeds afterwards, which shows
        // that the failure came from the fault and that nothing of it is remembered.
        sim::TheWorld().machine.faults.socketCreations = 1;
    }
    EXPECT_FALSE(IsInterfaceReachable(77, "nas-b", "nfs"));
    EXPECT_EQ(1, devicetest::CountLoggedContaining("Failed to create socket. Error ["));
    EXPECT_TRUE(kdnet::ConnectAttempts().empty());
    EXPECT_TRUE(IsInterfaceReachable(77, "nas-b", "nfs")) << "the fault was used up";
    EXPECT_EQ(0u, kdnet::OpenSockets());
}

} // namespace
