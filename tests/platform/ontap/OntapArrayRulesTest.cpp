// What the array refuses as ONTAP does: a LUN seen twice by one initiator or two LUNs at one
// id, a serial number another mapped LUN has, OS types off ONTAP's lists, snapshots past the
// limits of volumes in relationships, and snapshots while a LUN clone of the active LUN still
// shares blocks. Also the paths a transferred snapshot's LUNs get on the destination.
#include "OntapTestWorld.h"

#include "sim/Builder.h"
#include "sim/Find.h"
#include "sim/SnapshotLimits.h"
#include "sim/Transfers.h"
#include "sim/World.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using ontaptest::AimAt;

// The third field is empty because this login belongs to the vserver itself. The tests that log in
// to a cluster or filer name their own targets, and the cluster one gives its vserver there.
const ontaptest::Aim kSvm1 = {"svm1", "", "", "vsadmin", "svm1-pass-1"};
// Initiator of both g1 and g2, whereas kB is in g2 alone. The refusals below hinge on this
// overlap, as two different groups can still lead to the same host.
const std::string kA = "iqn.1991-05.com.example:a";
const std::string kB = "iqn.1991-05.com.example:b";

// Starts each test with l1 mapped to g1 at id 0, l2 mapped to g2 at id 1 and l3 unmapped. So kA
// sees ids 0 and 1, kB sees id 1, and l3 is free for trying new mappings. The expected ids and
// refusals below are computed from this layout, so a change to it shifts them.
class OntapArrayRules : public ::testing::Test {
  protected:
    void SetUp() override {
        ontaptest::BuildTestWorld();
        sim::Builder()
            .Cluster("c1")
            .Vserver("svm1")
            .Igroup("g1", "iscsi", "linux", {kA})
            .Igroup("g2", "iscsi", "linux", {kA, kB})
            .Volume("vol1")
            .Lun("l1")
            .Map("g1", 0)
            .Lun("l2")
            .Map("g2", 1)
            .Lun("l3");
        AimAt(ontap, kSvm1);
    }

    // Hands out a reference into the shared world without locking. Callers take WorldMutex first
    // and keep it for as long as they use the reference; svm1 must exist, as the result of the
    // search is dereferenced at once.
    static sim::Vserver &Svm1() { return *sim::FindVserver(sim::TheWorld(), "svm1"); }

    // The LUN comes back by value, so it does not follow later changes. Tests call this again to
    // see the state after a call.
    static std::optional<sim::Lun> LunAt(const std::string &path) {
        return ontaptest::LunOn("svm1", path);
    }

    // Gives the LUN's mappings as "group:id", such as "g1:0", in the order the LUN holds them, so
    // one comparison covers group, id and number of mappings. The path must name an existing LUN.
    static std::vector<std::string> GroupsOf(const std::string &path) {
        std::vector<std::string> groups;
        const std::optional<sim::Lun> lun = LunAt(path);
        for (const sim::LunMapping &mapping : lun->mappings)
            groups.push_back(mapping.igroup + ":" + std::to_string(mapping.lunId));
        return groups;
    }

    static bool HasGroup(const std::string &name) {
        sim::Lock lock(sim::WorldMutex());
        return sim::FindIgroup(Svm1(), name) != nullptr;
    }

    std::string LastText() const {
        std::string text;
        ontap.GetLastError(text);
        return text;
    }

    // Fills in the request half of a record. The list form of AssignLunToInitiator writes its
    // outcome into the same record (iError, sErrorMsg, iLunId), which is why tests keep the vector
    // and read it after the call.
    static LunIgroupAssign_t Record(const std::string &group, const std::string &osType,
                                    const std::vector<std::string> &initiators) {
        LunIgroupAssign_t record;
        record.sIgroupName = group;
        record.sOsType = osType;
        record.vInitiators = initiators;
        record.bIsIscsi = true;
        return record;
    }

    ManageONTAP ontap{7};
};

TEST_F(OntapArrayRules, ALunReachesAnInitiatorThroughOneGroupOnly) {
    int lunId = -1;
    // g2 does not map l1, yet the call fails because its member kA already reaches l1 through g1.
    // The single form reports a refusal by returning 0, with the reason left in GetLastError.
    EXPECT_EQ(0, ontap.AssignLunToInitiator("g2", {kA, kB}, "/vol/vol1/l1", "linux", true, lunId));
    EXPECT_EQ(MO_ERR_NAME_IN_USE, ontap.GetLastError());
    EXPECT_EQ("LUN [/vol/vol1/l1] is already mapped to initiator [" + kA +
                  "] through initiator group [g1]",
              LastText());
    EXPECT_EQ(std::vector<std::string>{"g1:0"}, GroupsOf("/vol/vol1/l1"));

    // A group still to be made that would hold the initiator is not made either.
    EXPECT_EQ(0, ontap.AssignLunToInitiator("g3", {kA}, "/vol/vol1/l1", "linux", true, lunId));
    EXPECT_EQ(MO_ERR_NAME_IN_USE, ontap.GetLastError());
    // Shows that the initiators are checked before the group is made; the other order would leave
    // an empty or unmapped g3 behind.
    EXPECT_FALSE(HasGroup("g3"));

    // The list form keeps the refusal in the record and changes nothing for it.
    std::vector<LunIgroupAssign_t> records{Record("g4", "linux", {kB, kA}),
                                           Record("g5", "linux", {kB})};
    // The list form returns 1 although its first record is refused, so callers must look at each
    // iError. In g4 the offending kA comes second, after the harmless kB, which shows that the
    // check does not stop at the first initiator.
    ASSERT_EQ(1, ontap.AssignLunToInitiator(records, "/vol/vol1/l1"));
    EXPECT_EQ(MO_ERR_NAME_IN_USE, records[0].iError);
    EXPECT_FALSE(HasGroup("g4"));
    EXPECT_EQ(0, records[1].iError) << records[1].sErrorMsg;
    // g5 gets id 0 although g1 uses 0 for the same LUN: ids are counted per initiator, and kB has
    // so far seen just l2 at id 1.
    EXPECT_EQ((std::vector<std::string>{"g1:0", "g5:0"}), GroupsOf("/vol/vol1/l1"));
}

// Adding an initiator to an existing group shows it the LUNs that group already maps. The rules
// therefore have to be checked against those mappings too, and not just against the LUN named in
// the call.
TEST_F(OntapArrayRules, InitiatorsAddedToAGroupFollowTheRulesForEveryLunItMaps) {
    // kB sees l2 at id 1 through g2. g6 (kC) maps l2 at 5; g7 (kD) maps l3 at 1; l4 unmapped.
    const std::string kC = "iqn.1991-05.com.example:c";
    const std::string kD = "iqn.1991-05.com.example:d";
    const std::string kE = "iqn.1991-05.com.example:e";
    // Naming a cluster, vserver, volume or LUN that exists selects it and adds to it. l2 thus
    // keeps its mapping to g2 at id 1 and gains one to g6 at id 5.
    sim::Builder()
        .Cluster("c1")
        .Vserver("svm1")
        .Igroup("g6", "iscsi", "linux", {kC})
        .Igroup("g7", "iscsi", "linux", {kD})
        .Volume("vol1")
        .Lun("l2")
        .Map("g6", 5)
        .Lun("l3")
        .Map("g7", 1)
        .Lun("l4");
    // Flattens group members and LUN mappings into strings, copied under the lock, so that states
    // can be compared across calls. Members are listed as well as mappings to catch a refusal that
    // comes after an initiator was already added.
    const auto state = [] {
        sim::Lock lock(sim::WorldMutex());
        std::vector<std::string> listed;
        for (const sim::Igroup &group : Svm1().igroups) {
            listed.push_back(group.name + ":");
            for (const std::string &initiator : group.initiators)
                listed.back() += " " + initiator;
        }
        for (const sim::Lun &lun : sim::FindVolume(Svm1(), "vol1")->luns)
            for (const sim::LunMapping &mapping : lun.mappings)
                listed.push_back(lun.path + "@" + mapping.igroup + ":" +
                                 std::to_string(mapping.lunId));
        return listed;
    };
    // Two codes tell the rules apart: one LUN seen twice gives MO_ERR_NAME_IN_USE, two LUNs at one
    // id give MO_ERR_INVALID_ARGUMENT. In the first case l4 itself conflicts with nothing, but
    // joining g6 would show kB l2 at id 5 besides id 1 through g2. In the third, joining g7 would
    // show kB l3 at id 1, where it already sees l2.
    struct Case {
        const char *why;
        std::string group;
        std::vector<std::string> initiators;
        std::string lun;
        int error;
    } cases[] = {
        {"kB would see l2 through g2 and g6", "g6", {kB}, "/vol/vol1/l4", MO_ERR_NAME_IN_USE},
        {"the same, l2 mapped to g6 already", "g6", {kC, kB}, "/vol/vol1/l2", MO_ERR_NAME_IN_USE},
        {"kB would see id 1 twice (l2, l3)", "g7", {kB}, "/vol/vol1/l4", MO_ERR_INVALID_ARGUMENT},
        {"the same, l3 mapped to g7 already", "g7", {kB}, "/vol/vol1/l3", MO_ERR_INVALID_ARGUMENT},
        {"kA too: id 1 through g2", "g7", {kE, kA}, "/vol/vol1/l3", MO_ERR_INVALID_ARGUMENT},
    };
    const std::vector<std::string> before = state();
    // The cases share one world without a rebuild. That works because a refusal must leave the
    // state as it was, which each pass checks against the same starting point.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<LunIgroupAssign_t> records{Record(c.group, "linux", c.initiators)};
        ASSERT_EQ(1, ontap.AssignLunToInitiator(records, c.lun));
        EXPECT_EQ(c.error, records[0].iError) << records[0].sErrorMsg;
        EXPECT_EQ(before, state());
    }
    std::vector<LunIgroupAssign_t> records{Record("g6", "linux", {kB})};
    ASSERT_EQ(1, ontap.AssignLunToInitiator(records, "/vol/vol1/l4"));
    // The message names l2, the LUN in conflict, and not l4, the one the call asked to map.
    EXPECT_EQ("LUN [/vol/vol1/l2] is already mapped to initiator [" + kB +
                  "] through initiator group [g2]",
              records[0].sErrorMsg);

    // An initiator that sees none of the group's LUNs or ids is added; one held stays once.
    records = {Record("g7", "linux", {kD, kE})};
    // l3 is already mapped to g7, so the call succeeds, reports the existing id 1 and just adds
    // kE. kD is passed again to show that it is not listed twice.
    ASSERT_EQ(1, ontap.AssignLunToInitiator(records, "/vol/vol1/l3"));
    EXPECT_EQ(0, records[0].iError) << records[0].sErrorMsg;
    EXPECT_EQ(1, records[0].iLunId);
    sim::Lock lock(sim::WorldMutex());
    EXPECT_EQ((std::vector<std::string>{kD, kE}), sim::FindIgroup(Svm1(), "g7")->initiators);
}

TEST_F(OntapArrayRules, ALunIdIsUniquePerInitiatorAcrossGroups) {
    // kA sees id 0 through g1 and id 1 through g2: the lowest id free for g1 is 2.
    int lunId = -1;
    // With lunId at -1 the array picks the id and writes it back. g1 exists, so the initiator list
    // and OS type can stay empty. Its member kA has l1 at 0 and l2 at 1, which leaves 2.
    ASSERT_EQ(1, ontap.AssignLunToInitiator("g1", {}, "/vol/vol1/l3", "", true, lunId))
        << LastText();
    EXPECT_EQ(2, lunId);
    // Takes l3 out of g1 again, so that the next attempt is a new mapping and not a repeat of an
    // existing one.
    ASSERT_EQ(1, ontap.UnAssignLunFromInitiator("g1", "/vol/vol1/l3"));

    // A value of 0 or more asks for that very id. Id 1 is unused within g1 itself, but kA already
    // has l2 there through g2, so the request is refused and not moved to another id.
    lunId = 1;
    EXPECT_EQ(0, ontap.AssignLunToInitiator("g1", {}, "/vol/vol1/l3", "", true, lunId));
    EXPECT_EQ(MO_ERR_INVALID_ARGUMENT, ontap.GetLastError());
    EXPECT_EQ("LUN id 1 is in use for an initiator of [g1]", LastText());
    EXPECT_TRUE(GroupsOf("/vol/vol1/l3").empty());

    std::vector<LunIgroupAssign_t> records{Record("g1", "linux", {kA})};
    ASSERT_EQ(1, ontap.AssignLunToInitiator(records, "/vol/vol1/l3"));
    EXPECT_EQ(0, records[0].iError) << records[0].sErrorMsg;
    EXPECT_EQ(2, records[0].iLunId);
}

TEST_F(OntapArrayRules, OsTypesComeFromOntapsLists) {
    // The two flags are the expected answers for a LUN and for an initiator group, whose lists
    // differ: "windows_2008" is valid for a LUN but not for a group. Matching is exact, so "Linux"
    // fails where "linux" passes.
    struct Case {
        const char *osType;
        bool lun;
        bool igroup;
    } cases[] = {
        {"linux", true, true},        {"windows", true, true},        {"hyper_v", true, true},
        {"vmware", true, true},       {"windows_2008", true, false},  {"windows_gpt", true, false},
        {"solaris_efi", true, false}, {"Windows 2008", false, false}, {"Linux", false, false},
        {"win2k8", false, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        // The world is not rebuilt between passes, so each one needs volume, group and initiator
        // names of its own: t1, t2 and so on.
        const std::string name = "t" + std::to_string(++n);
        SCOPED_TRACE(c.osType);
        EXPECT_EQ(c.lun ? 1 : 0,
                  ontap.LunCreate("aggr1", "new" + name, "lun", sim::kGiB, c.osType, true, true));
        // The lock is held until the end of the pass, while HasGroup locks the same mutex again on
        // this thread. This relies on the world's mutex being recursive.
        sim::Lock lock(sim::WorldMutex());
        // A refused LUN makes no volume for it.
        EXPECT_EQ(c.lun, sim::FindVolume(Svm1(), "new" + name) != nullptr);
        int lunId = -1;
        // l3 collects a group from each accepted type. The fresh initiator keeps the rules on
        // double mappings and ids out of play, so the OS type alone decides the result.
        EXPECT_EQ(c.igroup ? 1 : 0,
                  ontap.AssignLunToInitiator(name, {"iqn.1991-05.com.example:" + name},
                                             "/vol/vol1/l3", c.osType, true, lunId));
        EXPECT_EQ(c.igroup, HasGroup(name));
        // The "list" prefix gives this form a group and initiator of its own; reusing the name
        // would find the group made just above.
        std::vector<LunIgroupAssign_t> records{
            Record("list" + name, c.osType, {"iqn.1991-05.com.example:list" + name})};
        ASSERT_EQ(1, ontap.AssignLunToInitiator(records, "/vol/vol1/l2"));
        EXPECT_EQ(c.igroup ? 0 : MO_ERR_INVALID_ARGUMENT, records[0].iError);
        EXPECT_EQ(c.igroup, HasGroup("list" + name));
    }
}

TEST_F(OntapArrayRules, ASerialNumberOfAnotherMappedLunIsRefused) {
    const std::string mappedSerial = LunAt("/vol/vol1/l1")->serial;
    EXPECT_EQ(0, ontap.LunSetSerialNumber("/vol/vol1/l3", mappedSerial));
    EXPECT_EQ(MO_ERR_NAME_IN_USE, ontap.GetLastError());
    EXPECT_EQ("Serial number [" + mappedSerial + "] is in use by mapped LUN [/vol/vol1/l1]",
              LastText());
    EXPECT_NE(mappedSerial, LunAt("/vol/vol1/l3")->serial);
    // Another job's LUN that takes the same serial at that moment makes it refused too.
    sim::ClaimNextSerial("/vol/vol1/l2");
    // The claim armed for l2 takes effect during this call: l2 gets the serial first, and l3 is
    // then refused because l2 is mapped through g2. A check made before the call would have found
    // the serial free.
    EXPECT_EQ(0, ontap.LunSetSerialNumber("/vol/vol1/l3", "claimed0001x"));
    EXPECT_EQ("Serial number [claimed0001x] is in use by mapped LUN [/vol/vol1/l2]", LastText());
    EXPECT_EQ("claimed0001x", LunAt("/vol/vol1/l2")->serial);
    // The LUN's own serial, or one of an unmapped LUN, is set.
    EXPECT_EQ(1, ontap.LunSetSerialNumber("/vol/vol1/l1", mappedSerial));
    // A serial number is reserved by being mapped, not by existing. Once l1 has no mapping, l3 may
    // take its serial.
    ASSERT_EQ(1, ontap.UnAssignLunFromAllInitiators("/vol/vol1/l1"));
    EXPECT_EQ(1, ontap.LunSetSerialNumber("/vol/vol1/l3", mappedSerial));
    EXPECT_EQ(mappedSerial, LunAt("/vol/vol1/l3")->serial);
}

// Builds cluster c at the version with volume v in relationships of the given types with
// volume other: as their source, then as their destination.
void BuildVolumeInRelationships(int major, int minor, const std::vector<int> &asSource,
                                const std::vector<int> &asDestination, bool loadSharing) {
    // Callers run this once per case, so the world is cleared first; otherwise relationships of
    // the previous case would still count.
    sim::ResetWorld();
    sim::Builder b;
    b.Cluster("c").Login("admin", "c-pass-1").Version(major, minor).Vserver("s").Volume("v");
    b.Volume("other");
    for (int type : asSource)
        b.Relationship(type, {"s", "v", ""}, {"s", "other", ""});
    for (int type : asDestination)
        b.Relationship(type, {"s", "other", ""}, {"s", "v", ""});
    // The load-sharing flag is set directly in the world once the builder has made the
    // relationships, and applies to both directions alike.
    sim::Lock lock(sim::WorldMutex());
    for (sim::Relationship &r : sim::TheWorld().relationships)
        r.loadSharing = loadSharing;
}

TEST(SnapshotLimits, VolumesInRelationshipsHoldFewerSnapshotsUpTo9_3AndOnMirrorDestinations) {
    // Expected limits are the version's base less the slots kept: 255 - 1 = 254 for a mirror and
    // 255 - 4 = 251 for a vault at 9.3, and 1023 - 4 = 1019 for a mirror destination from 9.4.
    // With a mirror and a vault together the larger reserve counts, not the sum, so {3, 1} gives
    // 251 and not 250.
    struct Case {
        int major, minor;
        std::vector<int> asSource; // relationship types with the volume as source
        std::vector<int> asDestination;
        bool loadSharing;
        int limit;
    } cases[] = {
        // No relationship: the version's limit.
        {9, 8, {}, {}, false, 1023},
        {9, 3, {}, {}, false, 255},
        // Up to 9.3, either end of a mirror keeps one slot, of a vault four.
        {9, 3, {3}, {}, false, 254},
        {9, 3, {6}, {}, false, 254},
        {8, 2, {3}, {}, false, 254},
        {9, 3, {}, {3}, false, 254},
        {9, 3, {1}, {}, false, 251},
        {9, 3, {5}, {}, false, 251},
        {9, 3, {}, {1}, false, 251},
        {9, 3, {3, 1}, {}, false, 251},
        // From 9.4, only a mirror's destination holds fewer.
        {9, 4, {3}, {}, false, 1023},
        {9, 8, {3}, {}, false, 1023},
        {9, 8, {1}, {}, false, 1023},
        {9, 8, {5}, {}, false, 1023},
        {9, 4, {}, {3}, false, 1019},
        {9, 8, {}, {6}, false, 1019},
        {9, 8, {3}, {3}, false, 1019},
        {9, 8, {}, {1}, false, 1023},
        // A load-sharing mirror keeps no slot.
        {9, 3, {3}, {}, true, 255},
        {9, 8, {}, {3}, true, 1023},
    };
    for (const Case &c : cases) {
        BuildVolumeInRelationships(c.major, c.minor, c.asSource, c.asDestination, c.loadSharing);
        // Taken after the build, and held because array, system and the volume are references into
        // the world.
        sim::Lock lock(sim::WorldMutex());
        sim::World &world = sim::TheWorld();
        sim::Array &array = world.arrays.back();
        sim::Vserver &system = array.vservers.front();
        EXPECT_EQ(c.limit,
                  sim::MaxSnapshotsOnVolume(world, array, system, *sim::FindVolume(system, "v")))
            << c.major << "." << c.minor << " " << c.asSource.size() << "/"
            << c.asDestination.size() << (c.loadSharing ? " load-sharing" : "");
    }
}

// The snapshot calls stop at the volume's limit, and not before it.
TEST(SnapshotLimits, TheSnapshotCallsStopAtTheVolumesLimit) {
    struct Case {
        const char *what;
        int minor;
        bool asDestination; // of one mirror relationship, else its source
        int limit;
    } cases[] = {
        {"a 9.3 mirror source", 3, false, 254},
        {"a 9.8 mirror source", 8, false, 1023},
        {"a 9.8 mirror destination", 8, true, 1019},
    };
    for (const Case &c : cases) {
        // Puts the volume at one end of a single type 3 relationship and leaves the other list
        // empty.
        BuildVolumeInRelationships(
            9, c.minor, c.asDestination ? std::vector<int>{} : std::vector<int>{3},
            c.asDestination ? std::vector<int>{3} : std::vector<int>{}, false);
        {
            sim::Lock lock(sim::WorldMutex());
            sim::Volume &v = *sim::FindVolume(*sim::FindVserver(sim::TheWorld(), "s"), "v");
            // Fills the volume to one below its limit directly in the world, which avoids up to
            // 1022 snapshot calls. For a limit of 254 this makes 253, so "last" takes the final
            // slot and "over" must be refused.
            for (int i = 0; i < c.limit - 1; ++i)
                v.snapshots.push_back(sim::TakeSnapshot(v, "old" + std::to_string(i), i));
        }
        ManageONTAP ontap(1);
        AimAt(ontap, {"c", "", "s", "admin", "c-pass-1"});
        EXPECT_EQ(1, ontap.CreateOntapSnap("v", "last")) << c.what;
        EXPECT_EQ(0, ontap.CreateOntapSnap("v", "over")) << c.what;
        EXPECT_EQ(MO_ERR_MAX_SNAPSHOTS, ontap.GetLastError()) << c.what;
        std::vector<MoErrCode_t> records;
        // One full volume makes the whole call return 0, but the records, in the order of the
        // requested volumes, show which one it was: v carries the error and "other" stays at 0.
        EXPECT_EQ(0, ontap.CreateOntapMultiSnap({"v", "other"}, "over", records, true)) << c.what;
        ASSERT_EQ(2u, records.size()) << c.what;
        EXPECT_EQ(MO_ERR_MAX_SNAPSHOTS, records[0].iErrorCode) << c.what;
        EXPECT_EQ(0u, records[1].iErrorCode) << c.what;
    }
}

TEST_F(OntapArrayRules, NoSnapshotWhileALunCloneOfTheActiveLunSharesBlocks) {
    bool existed = false;
    // An empty snapshot name clones the active LUN, so the clone shares its blocks until the split
    // is finished.
    ASSERT_EQ(1, ontap.CloneLunFromSnap("vol1", "", "/vol/vol1/l3", "/vol/vol1/l3_c", existed));
    EXPECT_EQ(0, ontap.CreateOntapSnap("vol1", "snap1"));
    EXPECT_EQ(MO_ERR_CLONE_SPLIT_IN_PROGRESS, ontap.GetLastError());
    EXPECT_NE(std::string::npos, LastText().find("LUN clone [/vol/vol1/l3_c]")) << LastText();
    // Stops one millisecond before the split ends, where a snapshot must still be refused. The
    // single millisecond added afterwards pins the exact moment at which it is allowed.
    sim::AdvanceClock(sim::kActiveLunCloneSplitMs - 1);
    EXPECT_EQ(0, ontap.CreateOntapSnap("vol1", "snap1"));
    sim::AdvanceClock(1);
    EXPECT_EQ(1, ontap.CreateOntapSnap("vol1", "snap1")) << LastText();
    // A clone backed by a snapshot shares nothing with the active LUN.
    ASSERT_EQ(1,
              ontap.CloneLunFromSnap("vol1", "snap1", "/vol/vol1/l3", "/vol/vol1/l3_s", existed));
    EXPECT_EQ(1, ontap.CreateOntapSnap("vol1", "snap2")) << LastText();
}

// Counterpart of the test above for a 7-mode filer: the same clone of the active LUN, but the
// snapshot succeeds at once, with no advance of the clock.
TEST(SevenModeLunClones, ACloneOfTheActiveLunDoesNotHoldSnapshots) {
    sim::Builder().Filer("f").Login("root", "f-pass-1").Volume("v").Lun("l");
    ManageONTAP ontap(1);
    AimAt(ontap, {"f", "", "", "root", "f-pass-1"});
    bool existed = false;
    ASSERT_EQ(1, ontap.CloneLunFromSnap("v", "", "/vol/v/l", "/vol/v/l_c", existed));
    EXPECT_EQ(1, ontap.CreateOntapSnap("v", "s1"));
}

TEST(ReplicaLuns, ATransferredSnapshotsLunsTakeTheDestinationsPaths) {
    sim::Builder b;
    // The snapshot is taken after the LUN exists, so s1 holds db with its contents, and that is
    // what both transfers carry over.
    b.Cluster("c").Vserver("src").Volume("v").Lun("db", sim::kGiB, "rows").Snapshot("s1");
    b.Vserver("dr").Volume("v_dst").Volume("v_vault");
    b.Relationship(3, {"src", "v", ""}, {"dr", "v_dst", ""});
    b.Relationship(1, {"src", "v", ""}, {"dr", "v_vault", ""});
    {
        sim::Lock lock(sim::WorldMutex());
        for (sim::Relationship &r : sim::TheWorld().relationships) {
            // Both transfers get the same length, so a single advance by 10 ms completes the
            // mirror and the vault together.
            r.transferMs = 10;
            sim::StartTransfer(sim::TheWorld(), r, "s1");
        }
    }
    sim::AdvanceClock(10);
    sim::Lock lock(sim::WorldMutex());
    sim::Vserver &dr = *sim::FindVserver(sim::TheWorld(), "dr");
    const sim::Volume &mirror = *sim::FindVolume(dr, "v_dst");
    ASSERT_EQ(1u, mirror.luns.size());
    // The volume part of the path is rewritten and the LUN name kept: /vol/v/db becomes
    // /vol/v_dst/db. The same holds for the LUN inside the snapshot, checked below.
    EXPECT_EQ("/vol/v_dst/db", mirror.luns[0].path);
    EXPECT_EQ("rows", mirror.luns[0].contents);
    ASSERT_EQ(1u, mirror.snapshots.size());
    EXPECT_EQ("/vol/v_dst/db", mirror.snapshots[0].luns.at(0).path);
    const sim::Volume &vault = *sim::FindVolume(dr, "v_vault");
    // Unlike the mirror, the vault's active volume gets no LUN from the transfer; db is found
    // there just inside the snapshot, again under the destination's path.
    EXPECT_TRUE(vault.luns.empty());
    ASSERT_EQ(1u, vault.snapshots.size());
    EXPECT_EQ("/vol/v_vault/db", vault.snapshots[0].luns.at(0).path);
    EXPECT_TRUE(vault.snapshots[0].luns[0].mappings.empty());
}

} // namespace
