// The provisioning operations of the array library: LUNs made, resized and removed, the
// volumes made for them and destroyed again, initiator groups and mappings, and what the
// array refuses.
#include "OntapTestWorld.h"

#include "sim/Builder.h"
#include "sim/Find.h"
#include "sim/World.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using ontaptest::Aim;
using ontaptest::AimAt;

// Runs a ManageONTAP object against a simulated array held in memory and checks both what the
// calls return and what they leave in the simulated world. SetUp adds a small aggregate, a volume
// with one LUN and an offline volume, then aims the object at svm1. A test then calls the library,
// where 1 means done and 0 refused, reads the reason with Error() straight after a refusal, and
// looks at the world itself through copies taken by LunAt and VolumeNamed. The world is shared,
// global state guarded by one mutex, so direct reads and writes in the tests take its lock.
const Aim kSvm1 = {"svm1", "", "", "vsadmin", "svm1-pass-1"};
const std::string kIqn = "iqn.1991-05.com.example:client1";

class OntapProvision : public ::testing::Test {
  protected:
    void SetUp() override {
        ontaptest::BuildTestWorld();
        // The order of the chain matters: a LUN goes into the volume named just before it, so
        // "used" lands at /vol/vol1/used, the path most tests work on.
        sim::Builder()
            .Cluster("c1")
            .Aggregate("small", "c1-n1", 50 * sim::kGiB)
            .Vserver("svm1")
            .Volume("vol1")
            .Lun("used", 10 * sim::kGiB)
            .Volume("offvol", "aggr1", 20 * sim::kGiB);
        sim::Lock lock(sim::WorldMutex());
        // The state is written straight into the world, and the refusal case VolumeOffline depends
        // on it. Both lookups are dereferenced untested, so the names must match those built
        // above.
        sim::FindVolume(*sim::FindVserver(sim::TheWorld(), "svm1"), "offvol")->state =
            sim::VolumeState::Offline;
        AimAt(ontap, kSvm1);
    }

    // Returns a reference into the shared world and takes no lock itself, so the caller must hold
    // the world lock for as long as it uses the result.
    static sim::Vserver &Svm1() { return *sim::FindVserver(sim::TheWorld(), "svm1"); }

    static std::optional<sim::Lun> LunAt(const std::string &path) {
        return ontaptest::LunOn("svm1", path);
    }

    // Copies the volume while the lock is held, so the result stays valid after the lock is gone
    // but does not follow later changes; call again after each operation. An unknown name gives an
    // empty optional.
    static std::optional<sim::Volume> VolumeNamed(const std::string &name) {
        sim::Lock lock(sim::WorldMutex());
        const sim::Volume *volume = sim::FindVolume(Svm1(), name);
        return volume ? std::optional<sim::Volume>(*volume) : std::nullopt;
    }

    int Error() const { return ontap.GetLastError(); }

    ManageONTAP ontap{5};
};

TEST_F(OntapProvision, CreateMakesTheMissingVolumeOnTheAggregate) {
    ASSERT_EQ(
        1, ontap.LunCreate("aggr1", "provvol", "lun1", 10 * sim::kGiB, "windows_2008", true, true))
        << Error();
    const std::optional<sim::Volume> volume = VolumeNamed("provvol");
    ASSERT_TRUE(volume);
    EXPECT_EQ("aggr1", volume->aggregate);
    // A volume made for a LUN is larger than the LUN: 11 GiB here for 10 GiB.
    EXPECT_EQ(11 * sim::kGiB, volume->sizeBytes);
    const std::optional<sim::Lun> lun = LunAt("/vol/provvol/lun1");
    ASSERT_TRUE(lun);
    EXPECT_EQ(10 * sim::kGiB, lun->sizeBytes);
    EXPECT_EQ("windows_2008", lun->osType);
    EXPECT_EQ(12u, lun->serial.size());
    // Creating a LUN maps it to nobody; that takes a separate AssignLunToInitiator call.
    EXPECT_TRUE(lun->mappings.empty());

    std::string path;
    ASSERT_EQ(1, ontap.GetLunPath("lun1", "provvol", path));
    EXPECT_EQ("/vol/provvol/lun1", path);
    std::vector<LunInfo_t> luns;
    ASSERT_EQ(1, ontap.GetLunsInfo(luns, "", "provvol"));
    ASSERT_EQ(1u, luns.size());
    EXPECT_EQ("/vol/provvol/lun1", luns[0].sPath);
    EXPECT_EQ(10 * sim::kGiB, luns[0].llSize);
}

struct CreateRefusal {
    // Becomes the suffix of the test's name through the generator at the end of the suite, so it
    // must be unique and hold only letters and digits.
    const char *name;
    const char *aggregate;
    const char *volume;
    const char *lun;
    std::uint64_t size;
    bool makeVolume;
    // The code GetLastError must give after the refused call.
    int error;
};

// Adds the parameter through WithParamInterface, because OntapProvision already brings in
// ::testing::Test and TestWithParam would bring it in a second time. SetUp of the base runs again
// for each case.
class OntapProvisionCreateRefusals : public OntapProvision,
                                     public ::testing::WithParamInterface<CreateRefusal> {};

TEST_P(OntapProvisionCreateRefusals, RefusesAndMakesNothing) {
    const CreateRefusal &c = GetParam();
    // The count is taken in a lambda so that its lock ends before LunCreate is called.
    const std::size_t volumesBefore = [] {
        sim::Lock lock(sim::WorldMutex());
        return Svm1().volumes.size();
    }();
    EXPECT_EQ(0,
              ontap.LunCreate(c.aggregate, c.volume, c.lun, c.size, "linux", c.makeVolume, true));
    EXPECT_EQ(c.error, Error());
    const std::optional<sim::Lun> used = LunAt("/vol/vol1/used");
    ASSERT_TRUE(used);
    // In the case NameInUse the call asked for 1 GiB, so an unchanged 10 GiB shows that the
    // existing LUN was not replaced.
    EXPECT_EQ(10 * sim::kGiB, used->sizeBytes);
    // NameInUse names a LUN that rightly exists, so its absence can be checked only in the other
    // cases.
    if (std::string(c.lun) != "used") {
        EXPECT_FALSE(LunAt(std::string("/vol/") + c.volume + "/" + c.lun));
    }
    sim::Lock lock(sim::WorldMutex());
    EXPECT_EQ(volumesBefore, Svm1().volumes.size());
}

// The sizes sit just past the limits. In vol1, 91 GiB beside the 10 GiB already there makes 101 of
// 100. In the aggregate "small", a 46 GiB LUN would itself fit in 50 GiB, but its volume needs
// more: at the 11 for 10 seen above, 50.6 GiB.
INSTANTIATE_TEST_SUITE_P(
    Rules, OntapProvisionCreateRefusals,
    ::testing::Values(
        CreateRefusal{"NameInUse", "aggr1", "vol1", "used", sim::kGiB, true, MO_ERR_NAME_IN_USE},
        CreateRefusal{"NoRoomInVolume", "aggr1", "vol1", "big", 91 * sim::kGiB, true,
                      MO_ERR_OUT_OF_SPACE},
        CreateRefusal{"NoRoomInAggregate", "small", "newvol", "big", 46 * sim::kGiB, true,
                      MO_ERR_OUT_OF_SPACE},
        CreateRefusal{"UnknownAggregate", "nosuch", "newvol", "lun", sim::kGiB, true,
                      MO_ERR_NOT_FOUND},
        CreateRefusal{"NoVolumeNotToBeMade", "aggr1", "newvol", "lun", sim::kGiB, false,
                      MO_ERR_NO_VOLUME},
        CreateRefusal{"VolumeOffline", "aggr1", "offvol", "lun", sim::kGiB, true,
                      MO_ERR_VOLUME_OFFLINE},
        CreateRefusal{"SizeZero", "aggr1", "vol1", "lun", 0, true, MO_ERR_INVALID_ARGUMENT}),
    [](const ::testing::TestParamInfo<CreateRefusal> &info) { return info.param.name; });

TEST_F(OntapProvision, VolumeRoomCountsEveryLunAtItsWholeSize) {
    // vol1 is 100 GiB and holds a 10 GiB LUN: 90 GiB fit, one byte more does not.
    EXPECT_EQ(1, ontap.LunCreate("aggr1", "vol1", "fits", 90 * sim::kGiB, "linux", true, true));
    EXPECT_EQ(0, ontap.LunCreate("aggr1", "vol1", "more", 1, "linux", true, true));
    EXPECT_EQ(MO_ERR_OUT_OF_SPACE, Error());
}

// The LUN's old size does not count against its new one: "used" may grow from 10 GiB to all 100
// GiB of vol1. One byte more is refused, as vol1 is not enlarged to make room, unlike the volume
// in the next test.
TEST_F(OntapProvision, ResizeGrowsWithinTheVolumeAndShrinks) {
    EXPECT_EQ(1, ontap.LunResize("aggr1", "vol1", "/vol/vol1/used", 100 * sim::kGiB, false, true));
    EXPECT_EQ(100 * sim::kGiB, LunAt("/vol/vol1/used")->sizeBytes);
    EXPECT_EQ(0,
              ontap.LunResize("aggr1", "vol1", "/vol/vol1/used", 100 * sim::kGiB + 1, false, true));
    EXPECT_EQ(MO_ERR_OUT_OF_SPACE, Error());
    EXPECT_EQ(0, ontap.LunResize("aggr1", "vol1", "/vol/vol1/used", 0, false, true));
    EXPECT_EQ(MO_ERR_INVALID_ARGUMENT, Error());
    EXPECT_EQ(0, ontap.LunResize("aggr1", "vol1", "/vol/vol1/nosuch", sim::kGiB, false, true));
    EXPECT_EQ(MO_ERR_NOT_FOUND, Error());
    EXPECT_EQ(1, ontap.LunResize("aggr1", "vol1", "/vol/vol1/used", sim::kGiB, false, true));
    EXPECT_EQ(sim::kGiB, LunAt("/vol/vol1/used")->sizeBytes);
}

// Here LunCreate made the volume, and a resize past its 11 GiB enlarges the volume as well, as
// long as the aggregate has the space.
TEST_F(OntapProvision, AVolumeMadeForALunGrowsWithIt) {
    ASSERT_EQ(1, ontap.LunCreate("small", "provvol", "lun1", 10 * sim::kGiB, "linux", true, true));
    EXPECT_EQ(1,
              ontap.LunResize("small", "provvol", "/vol/provvol/lun1", 30 * sim::kGiB, false, true))
        << Error();
    // Growth brings the volume to exactly the LUN's new size, without the extra that creation gave
    // it.
    EXPECT_EQ(30 * sim::kGiB, VolumeNamed("provvol")->sizeBytes);
    // The 50 GiB aggregate cannot give it 60 GiB.
    EXPECT_EQ(
        0, ontap.LunResize("small", "provvol", "/vol/provvol/lun1", 60 * sim::kGiB, false, true));
    EXPECT_EQ(MO_ERR_OUT_OF_SPACE, Error());
    // The refused resize leaves the LUN at its last good size.
    EXPECT_EQ(30 * sim::kGiB, LunAt("/vol/provvol/lun1")->sizeBytes);
}

TEST_F(OntapProvision, AMappedLunIsNotDestroyed) {
    std::vector<std::string> initiators{kIqn};
    int lunId = -1;
    ASSERT_EQ(1,
              ontap.AssignLunToInitiator("g1", initiators, "/vol/vol1/used", "linux", true, lunId));
    // UncloneLunFromSnap is the call that destroys a LUN here; it refuses while a mapping exists,
    // so the unmapping below has to come first.
    EXPECT_EQ(0, ontap.UncloneLunFromSnap("vol1", "", "/vol/vol1/used"));
    EXPECT_EQ(MO_ERR_LUN_MAPPED, Error());
    EXPECT_TRUE(LunAt("/vol/vol1/used"));

    ASSERT_EQ(1, ontap.UnAssignLunFromInitiator("g1", "/vol/vol1/used"));
    EXPECT_EQ(1, ontap.UncloneLunFromSnap("vol1", "", "/vol/vol1/used"));
    EXPECT_FALSE(LunAt("/vol/vol1/used"));
    EXPECT_EQ(0, ontap.UncloneLunFromSnap("vol1", "", "/vol/vol1/used"));
    EXPECT_EQ(MO_ERR_NOT_FOUND, Error());
}

TEST_F(OntapProvision, DestroyWantsTheVolumeOffline) {
    EXPECT_EQ(0, ontap.DestroyVolume("vol1", ""));
    EXPECT_EQ(MO_ERR_INVALID_ARGUMENT, Error());
    ASSERT_TRUE(VolumeNamed("vol1"));
    ASSERT_EQ(1, ontap.TakeVolOffline("vol1"));
    EXPECT_EQ(sim::VolumeState::Offline, VolumeNamed("vol1")->state);
    // The LUN "used" is still in the volume; an unmapped LUN inside does not stop the destruction.
    EXPECT_EQ(1, ontap.DestroyVolume("vol1", ""));
    EXPECT_FALSE(VolumeNamed("vol1"));
    EXPECT_EQ(0, ontap.TakeVolOffline("vol1"));
    EXPECT_EQ(MO_ERR_NO_VOLUME, Error());
}

TEST_F(OntapProvision, MappingMakesTheGroupOnceAndChoosesFreeIds) {
    ASSERT_EQ(1, ontap.LunCreate("aggr1", "vol1", "second", sim::kGiB, "linux", true, true));
    std::vector<std::string> initiators{kIqn};
    int first = -1;
    ASSERT_EQ(
        1, ontap.AssignLunToInitiator("g1", initiators, "/vol/vol1/used", "windows", true, first));
    std::vector<std::string> others{"iqn.other"};
    int second = -1;
    // g1 exists by now, so this call only adds a mapping. Its different initiators, OS type and
    // flag are ignored, as the group read back below shows.
    ASSERT_EQ(1,
              ontap.AssignLunToInitiator("g1", others, "/vol/vol1/second", "linux", false, second));
    EXPECT_EQ(0, first);
    // Ids are handed out per group from 0 upwards: "used" took 0 in g1, so "second" gets 1.
    EXPECT_EQ(1, second);

    std::vector<IgroupInfo_t> groups;
    ASSERT_EQ(1, ontap.GetIgroupInfo("g1", true, groups));
    ASSERT_EQ(1u, groups.size());
    EXPECT_EQ("g1", groups[0].sAttr1);
    EXPECT_EQ("iscsi", groups[0].sAttr2);
    EXPECT_EQ("windows", groups[0].sOsType);
    EXPECT_EQ(initiators, groups[0].vInitiators);

    int again = -1;
    // Mapping the same LUN to the same group again is an error and not a silent success.
    EXPECT_EQ(
        0, ontap.AssignLunToInitiator("g1", initiators, "/vol/vol1/used", "windows", true, again));
    EXPECT_EQ(MO_ERR_NAME_IN_USE, Error());

    std::vector<LunIgroupAssign_t> mapped;
    ASSERT_EQ(1, ontap.GetInitiatorsMappedToLUN("/vol/vol1/second", false, mapped));
    ASSERT_EQ(1u, mapped.size());
    EXPECT_EQ("g1", mapped[0].sIgroupName);
    // The initiators reported are those the group was made with, not the ones passed when this LUN
    // was mapped.
    EXPECT_EQ(initiators, mapped[0].vInitiators);
    EXPECT_EQ(1, mapped[0].iLunId);
    EXPECT_EQ("iscsi", mapped[0].sAttr8);
}

TEST_F(OntapProvision, UnmappingKeepsTheGroup) {
    std::vector<std::string> initiators{kIqn};
    int lunId = -1;
    ASSERT_EQ(1,
              ontap.AssignLunToInitiator("g1", initiators, "/vol/vol1/used", "linux", true, lunId));
    ASSERT_EQ(1, ontap.UnAssignLunFromInitiator("g1", "/vol/vol1/used"));
    EXPECT_TRUE(LunAt("/vol/vol1/used")->mappings.empty());
    std::vector<IgroupInfo_t> groups;
    // An empty name asks for all groups; g1 is still listed although its last mapping is gone.
    ASSERT_EQ(1, ontap.GetIgroupInfo("", true, groups));
    EXPECT_EQ(1u, groups.size());
    EXPECT_EQ(0, ontap.UnAssignLunFromInitiator("g1", "/vol/vol1/used"));
    EXPECT_EQ(MO_ERR_NOT_FOUND, Error());
}

TEST_F(OntapProvision, AGroupIsNotMadeWithoutInitiators) {
    std::vector<std::string> none;
    int lunId = -1;
    EXPECT_EQ(0, ontap.AssignLunToInitiator("g1", none, "/vol/vol1/used", "linux", true, lunId));
    EXPECT_EQ(MO_ERR_INVALID_ARGUMENT, Error());
    EXPECT_TRUE(LunAt("/vol/vol1/used")->mappings.empty());
}

// An initiator belongs to initiator groups of one OS type. Provisioning's map and the mount's
// list of groups refuse alike a new group of another OS type than one the initiator is in:
// error 39, the same text, and nothing made; a group of the same OS type is made.
TEST_F(OntapProvision, AGroupOfAnotherOsTypeThanTheInitiatorsIsRefusedByEitherMap) {
    // Brings the single form to the shape both forms share: 0 with an empty text when mapped,
    // otherwise the error code with its text.
    const auto single = [&](const std::string &osType, std::string &text) {
        int lunId = -1;
        const int result =
            ontap.AssignLunToInitiator("g1", {kIqn}, "/vol/vol1/used", osType, true, lunId);
        std::string error;
        const int code = ontap.GetLastError(error);
        text = result == 1 ? std::string() : error;
        return result == 1 ? 0 : code;
    };
    // The list form returns 1 even when a group is refused; the outcome stands in each record's
    // iError and sErrorMsg, so these are read instead of GetLastError.
    const auto list = [&](const std::string &osType, std::string &text) {
        std::vector<LunIgroupAssign_t> groups(1);
        groups[0].sIgroupName = "g1";
        // Written in another case than kIqn on purpose: the mismatch must still be found, so
        // initiator names have to match regardless of case.
        groups[0].vInitiators = {"IQN.1991-05.com.example:client1"};
        groups[0].sOsType = osType;
        groups[0].bIsIscsi = true;
        EXPECT_EQ(1, ontap.AssignLunToInitiator(groups, "/vol/vol1/used")) << "records tell";
        text = groups[0].sErrorMsg;
        return groups[0].iError;
    };
    const struct {
        const char *form;
        std::function<int(const std::string &, std::string &)> map;
    } forms[] = {{"provisioning's single group", single}, {"the mount's list", list}};
    for (const auto &form : forms) {
        // Both forms run in one test body, so the world is rebuilt for each; otherwise the second
        // would meet the g1 and the mapping the first one left.
        sim::ResetWorld();
        SetUp();
        {
            // The inner scope releases the lock before the library is called.
            sim::Lock lock(sim::WorldMutex());
            Svm1().igroups.push_back(sim::Igroup{"win", "iscsi", "windows", {kIqn}});
        }
        std::string text;
        EXPECT_EQ(MO_ERR_IGROUP_OSTYPE_MISMATCH, form.map("linux", text)) << form.form;
        EXPECT_EQ("An initiator belongs to initiator group [win] of OS type [windows]", text)
            << form.form;
        {
            sim::Lock lock(sim::WorldMutex());
            EXPECT_EQ(nullptr, sim::FindIgroup(Svm1(), "g1")) << form.form;
            EXPECT_TRUE(sim::FindLun(Svm1(), "/vol/vol1/used")->mappings.empty()) << form.form;
        }
        // The same group name with the matching OS type now succeeds, which also shows that the
        // refusal left nothing behind to collide with.
        EXPECT_EQ(0, form.map("windows", text)) << form.form << ": " << text;
        sim::Lock lock(sim::WorldMutex());
        // An ASSERT, because the next line dereferences the group.
        ASSERT_NE(nullptr, sim::FindIgroup(Svm1(), "g1")) << form.form;
        EXPECT_EQ("windows", sim::FindIgroup(Svm1(), "g1")->osType) << form.form;
        EXPECT_EQ(1u, sim::FindLun(Svm1(), "/vol/vol1/used")->mappings.size()) << form.form;
    }
}

} // namespace
