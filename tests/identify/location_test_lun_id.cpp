// LUNs named by their WWID: every registered array is asked for the serial number.
#include "identify/VMwareTarget.h"

#include "devices_test_world.h"
#include "hostsim/OSUtil.h"
#include "hostsim/SnapItem.h"
#include "location_test_support.h"
#include "sim/Builder.h"
#include "sim/Find.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using hostsim::Op;
using locationtest::Calls;
using locationtest::SerialOf;
using locationtest::WwidOf;

//   fas1  7-mode, registered 21, /vol/vol1/lun0
//   cl1   cluster, registered 30 (its management interface), vserver svm1 registered 31
//         with /vol/v1/l1
//   fas2  7-mode, registered 22, /vol/vol2/lun0
class LunById : public ::testing::Test {
  protected:
    // Registration order matters here: the walk meets fas1, cl1, svm1 and then fas2. The duplicate
    // test relies on fas2 being last to show that the walk ends before it.
    void SetUp() override {
        sim::Builder()
            .Filer("fas1")
            .Login("root", "Fas1-Pass-1")
            .Volume("vol1")
            .Lun("lun0")
            .Register(21)
            .Cluster("cl1")
            .Login("admin", "Cl1-Pass-3")
            .Register(30)
            .Vserver("svm1")
            .Login("vsadmin", "Svm1-Pass-4")
            .Volume("v1")
            .Lun("l1")
            .Register(31)
            .Filer("fas2")
            .Login("root", "Fas2-Pass-2")
            .Volume("vol2")
            .Lun("lun0")
            .Register(22);
    }

    // Empties the three outputs first, so what a test reads afterwards comes from this call. item
    // and util belong to the fixture, so error codes and call counts carry over between calls in
    // one test.
    bool Identify(const std::string &wwid) {
        fileServer = path = volume = "";
        return DetermineFileServerUsingLunId(wwid, &item, &util, fileServer, path, volume);
    }

    // Both lookups are dereferenced unchecked, so the system and the LUN must already exist in the
    // world built by SetUp.
    static void SetSerial(const std::string &system, const std::string &lunPath,
                          const std::string &serial) {
        sim::Lock lock(sim::WorldMutex());
        sim::FindLun(*sim::FindSystem(sim::TheWorld(), system), lunPath)->serial = serial;
    }

    hostsim::OSUtil util{42};
    hostsim::SnapItem item;
    std::string fileServer, path, volume;
};

TEST_F(LunById, ClusterInterfaceHitDoesNotCountAndTheVserverDoes) {
    ASSERT_TRUE(Identify(WwidOf(SerialOf("svm1", "/vol/v1/l1"))));
    EXPECT_EQ(fileServer, "svm1");
    EXPECT_EQ(path, "/vol/v1/l1");
    EXPECT_EQ(volume, "v1");
    EXPECT_EQ(item.ErrorCode(), 0);
    // The line proves that cl1 answered for the serial as well. Had that answer counted as a
    // second holder, the call would have ended in the 62008 refusal of the next test.
    EXPECT_EQ(devicetest::CountLoggedContaining("Found cluster[cl1] associated with lun"), 1);
    // Every array is asked; the list is read starting from an empty buffer.
    EXPECT_EQ(Calls("GetLunPathFromSerialNumber", "fas2"), 1);
    EXPECT_EQ(util.Script().Calls(Op::getArrayList), 2);
}

// The walk finds the serial on fas1, passes over the cluster interface cl1, finds it again on svm1
// and gives up there, so fas2 gets no call.
TEST_F(LunById, SerialOnTwoArraysStopsAtTheSecondWith62008) {
    SetSerial("fas1", "/vol/vol1/lun0", "wKdDUPLICATE");
    SetSerial("svm1", "/vol/v1/l1", "wKdDUPLICATE");
    EXPECT_FALSE(Identify(WwidOf("wKdDUPLICATE")));
    EXPECT_EQ(item.ErrorCode(), 62008);
    EXPECT_EQ(item.ErrorText(),
              "Found multiple arrays:[fas1, svm1]containing luns:[/vol/vol1/lun0, /vol/v1/l1] "
              "with serial number[wKdDUPLICATE].Please change serial number of one of the luns "
              "to maintain uniqueness.");
    EXPECT_EQ(Calls("GetLunPathFromSerialNumber", "fas2"), 0);
}

TEST_F(LunById, NoArrayHoldingTheSerialGives62008) {
    EXPECT_FALSE(Identify(WwidOf("wKdNOWHERE00")));
    // No holder and several holders share the code 62008; only the text tells them apart.
    EXPECT_EQ(item.ErrorCode(), 62008);
    EXPECT_EQ(item.ErrorText(), "Failed to get lun path for serial number:[wKdNOWHERE00].File "
                                "server:[], Volume:[], Lun path:[]");
}

// An entry whose password is missing cannot be aimed at; asking anyway would ask the array
// before it a second time and report its LUN twice.
TEST_F(LunById, EntryThatCannotBeAimedAtIsNotAsked) {
    // Registering appends svm9 at the end of the list, which the use of back() and end() - 1 below
    // depends on.
    sim::Builder().Cluster("cl1").Vserver("svm9").Login("vsadmin", "Svm9-Pass-9").Register(32);
    {
        // The block releases the world mutex before SerialOf takes it again.
        sim::Lock lock(sim::WorldMutex());
        auto &arrays = sim::TheWorld().product.arrays;
        // Must come before the rotation, while svm9 is still the last entry.
        arrays.back().password.clear();
        // The order goes from fas1, cl1, svm1, fas2, svm9 to fas1, svm9, cl1, svm1, fas2.
        std::rotate(arrays.begin() + 1, arrays.end() - 1, arrays.end()); // right after fas1
    }
    ASSERT_TRUE(Identify(WwidOf(SerialOf("fas1", "/vol/vol1/lun0"))));
    EXPECT_EQ(fileServer, "fas1");
    EXPECT_EQ(item.ErrorCode(), 0);
    EXPECT_EQ(Calls("GetLunPathFromSerialNumber", "fas1"), 1);
    EXPECT_EQ(locationtest::CountLogged("Failed to set ontap object for array[svm9]"), 1);
}

struct WwidCase {
    std::string wwid;
    bool accepted;
};

class LunByIdWwid : public LunById, public ::testing::WithParamInterface<WwidCase> {};

TEST_P(LunByIdWwid, NeedsMoreThan23Characters) {
    // Gives the LUN the serial that both cases encode, so the accepted case can find an array and
    // the refused one fails on its length alone.
    SetSerial("fas2", "/vol/vol2/lun0", "wKd0000FAS22");
    EXPECT_EQ(Identify(GetParam().wwid), GetParam().accepted);
    EXPECT_EQ(devicetest::CountLoggedContaining("Invalid lun WWID["), GetParam().accepted ? 0 : 1);
    // A WWID that is too short is refused before the array list is read.
    EXPECT_EQ(util.Script().Calls(Op::getArrayList) > 0, GetParam().accepted);
}

// Exactly the 24 digits of the serial number, and one digit fewer.
INSTANTIATE_TEST_SUITE_P(
    Lengths, LunByIdWwid,
    ::testing::Values(WwidCase{locationtest::SerialHex("wKd0000FAS22"), true},
                      WwidCase{locationtest::SerialHex("wKd0000FAS22").substr(1), false}));

// Each call leaves out one argument, first the item and then the WWID, and each adds one log line
// without reading the array list.
TEST_F(LunById, MissingItemOrWwidIsRefused) {
    EXPECT_FALSE(DetermineFileServerUsingLunId(WwidOf(SerialOf("fas1", "/vol/vol1/lun0")), nullptr,
                                               &util, fileServer, path, volume));
    EXPECT_FALSE(Identify(""));
    EXPECT_EQ(locationtest::CountLogged("Invalid parameters"), 2);
    EXPECT_EQ(util.Script().Calls(Op::getArrayList), 0);
}

} // namespace
