// The provisioning entry points over batches: states, codes, how far a failure reaches, the
// connection of the call aimed anew for each LUN, and the interface version.
#include "provisioning_test_support.h"

#include "provisioning/KDProvEngineNetApp.h"
#include "sim/Builder.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using hostsim::Answer;
using hostsim::LunRequestData;
using hostsim::Op;
using provtest::Batch;
using provtest::MapHost;

// The signature shared by the LUN operations, which lets one table and one loop run over them.
typedef int (*EntryPoint)(KDSO::LUNInfo **, std::int16_t, void *);

class ProvisionEntryPoints : public ::testing::Test {
  protected:
    void SetUp() override { provtest::BuildWorld(); }
};

// Puts the LUNs on svm1's vol1 without mappings; MapLuns makes mapped ones.
void AddLuns(const std::vector<std::string> &names) {
    for (const std::string &name : names)
        provtest::AddLun("svm1", "vol1", name);
}

// Creates the LUNs and maps them to the group that provisioning uses for client1, so an unmap
// request for that host finds them. Ids count up from 0, as an initiator cannot see two LUNs at
// one id: {"a", "c"} gives a id 0 and c id 1.
void MapLuns(const std::vector<std::string> &names) {
    sim::Builder builder;
    builder.Cluster("c1").Vserver("svm1").Igroup("client1_igroup_provisioning_iscsi", "iscsi",
                                                 "linux", {provtest::kIqn});
    int id = 0;
    for (const std::string &name : names)
        builder.Volume("vol1").Lun(name).Map("client1_igroup_provisioning_iscsi", id++);
}

// The LUN must exist: the optional is read without a check.
bool Mapped(const std::string &name) {
    return !provtest::LunAt("svm1", "/vol/vol1/" + name)->mappings.empty();
}

// One operation run over three LUNs. start and done are the statuses it sets on a LUN before and
// after the work. The steps are stored as functions because they have to run inside the test,
// after SetUp has built the world.
struct BatchCase {
    const char *name;
    EntryPoint entry;
    int start;
    int done;
    // Prepares the world and returns the three requests, the second of which fails.
    std::function<std::vector<LunRequestData>()> prepare;
    // What the array shows for the first and the third LUN afterwards (done, untouched).
    std::function<bool()> firstDone;
    std::function<bool()> thirdUntouched;
    const char *errorStart;
};

class ProvisionBatches : public ProvisionEntryPoints,
                         public ::testing::WithParamInterface<BatchCase> {};

// One LUN is done before the failure and the call returns 2; where the very first LUN fails, the
// tests below expect 1. Work already done on the first LUN is kept, not rolled back.
TEST_P(ProvisionBatches, TheFirstFailingLunEndsTheCall) {
    const BatchCase &c = GetParam();
    Batch batch;
    for (const LunRequestData &data : c.prepare())
        batch.Add(data);
    EXPECT_EQ(2, c.entry(batch.Items(), batch.Count(), nullptr));
    EXPECT_EQ((std::vector<int>{c.start, c.done}), batch[0].Data().statusHistory);
    EXPECT_TRUE(batch[0].Data().errors.empty());
    // The failing LUN stays at its start status; the failure shows in its error, not in a further
    // status.
    EXPECT_EQ((std::vector<int>{c.start}), batch[1].Data().statusHistory);
    EXPECT_EQ(70003, batch[1].ErrorCode());
    EXPECT_EQ(0u, batch[1].ErrorText().find(c.errorStart)) << batch[1].ErrorText();
    EXPECT_FALSE(batch[2].Status());
    // The array name is among the first things read for a LUN, so no call here means the third one
    // was never begun.
    EXPECT_EQ(0, batch[2].Script().Calls(Op::GetArrayName));
    EXPECT_TRUE(c.firstDone());
    EXPECT_TRUE(c.thirdUntouched());
}

LunRequestData On(const std::string &lun) {
    return provtest::Request("svm1", lun);
}

// A size of 0 counts as a missing parameter, which is how the resize case makes its second LUN
// fail.
LunRequestData Sized(const std::string &lun, KDUint64 size) {
    LunRequestData data = On(lun);
    data.lunSize = size;
    return data;
}

// Replaces the default map document with one host that has one initiator; naming an initiator that
// is not logged in makes the map fail.
LunRequestData MappedTo(const std::string &lun, const std::string &host,
                        const std::string &initiator) {
    LunRequestData data = On(lun);
    MapHost entry;
    entry.name = host;
    entry.endpoints = {initiator};
    data.mapInfo = provtest::MapDocument({entry});
    return data;
}

bool Exists(const std::string &name) {
    return provtest::LunAt("svm1", "/vol/vol1/" + name).has_value();
}

std::uint64_t SizeOf(const std::string &name) {
    return provtest::LunAt("svm1", "/vol/vol1/" + name)->sizeBytes;
}

// In each row prepare arranges for the second LUN alone to fail, by a cause that belongs to the
// operation. The start of the expected error text proves that this cause, and no other, ended the
// call.
const BatchCase kBatchCases[] = {
    BatchCase{"Create", &kdso_createLUNs, 1, 0,
              [] {
                  // lun0 is already on vol1 in the world that BuildWorld makes, so the second
                  // create collides with it.
                  return std::vector<LunRequestData>{On("a"), On("lun0"), On("c")};
              },
              [] { return Exists("a"); }, [] { return !Exists("c"); },
              "Lun Creation failed. Error:["},
    BatchCase{"Delete", &kdso_deleteLUNs, 21, 20,
              [] {
                  // b is never created, so the lookup of its path fails.
                  AddLuns({"a", "c"});
                  return std::vector<LunRequestData>{On("a"), On("b"), On("c")};
              },
              [] { return !Exists("a"); }, [] { return Exists("c"); },
              "Unable to get the lun path. Error:["},
    BatchCase{"Map", &kdso_mapLUNs, 11, 9,
              [] {
                  // All three LUNs exist; b fails only because client2's initiator has no login on
                  // svm1 in this fixture.
                  AddLuns({"a", "b", "c"});
                  return std::vector<LunRequestData>{
                      On("a"), MappedTo("b", "client2", "iqn.1994-05.com.redhat:client2"), On("c")};
              },
              [] { return Mapped("a"); }, [] { return !Mapped("c"); },
              "Initiator :[iqn.1994-05.com.redhat:client2] is not logged into filer"},
    BatchCase{"Unmap", &kdso_unmapLUNs, 15, 14,
              [] {
                  // b exists but has no mapping, and unmapping such a LUN is an error here rather
                  // than a silent success.
                  MapLuns({"a", "c"});
                  AddLuns({"b"});
                  return std::vector<LunRequestData>{On("a"), On("b"), On("c")};
              },
              [] { return !Mapped("a"); }, [] { return Mapped("c"); }, "Lun UnMap failed. Error:["},
    BatchCase{"Resize", &kdso_resizeLUNs, 3, 2,
              [] {
                  // AddLuns makes LUNs of 1 GiB, so a must grow to 5 GiB while c, though it asks
                  // for the same, must still show 1 GiB.
                  AddLuns({"a", "b", "c"});
                  return std::vector<LunRequestData>{Sized("a", 5 * sim::kGiB), Sized("b", 0),
                                                     Sized("c", 5 * sim::kGiB)};
              },
              [] { return SizeOf("a") == 5 * sim::kGiB; }, [] { return SizeOf("c") == sim::kGiB; },
              "Required parameters lun path ["}};

INSTANTIATE_TEST_SUITE_P(Operations, ProvisionBatches, ::testing::ValuesIn(kBatchCases),
                         [](const ::testing::TestParamInfo<BatchCase> &info) {
                             // Ends the test's name with the row's name, such as "Resize", in
                             // place of an index. gtest needs these names to be unique and free of
                             // spaces.
                             return info.param.name;
                         });

TEST_F(ProvisionEntryPoints, AFailedConnectReportsTheLibraryError) {
    Batch batch;
    batch.Add(provtest::Request("down", "lun1"));
    batch.Add(provtest::Request("svm1", "lun1"));
    EXPECT_EQ(1, kdso_createLUNs(batch.Items(), batch.Count(), nullptr));
    EXPECT_EQ(1, batch[0].Status());
    // The number from the array library is passed on as it is; 70003 is used when there is none,
    // as in the next test.
    EXPECT_EQ(34, batch[0].ErrorCode());
    EXPECT_EQ(0u, batch[0].ErrorText().find("Connection failed. Error["));
    EXPECT_EQ(']', batch[0].ErrorText().back());
    EXPECT_FALSE(batch[1].Status());
}

TEST_F(ProvisionEntryPoints, AFailedConnectWithoutErrorNumberIsNoSuccessCode) {
    // Error number 0 on a failed connect would read as success if it were passed on, so the LUN
    // has to get 70003 instead, with the library's text kept.
    sim::FailNext("OpenConnection", 0, "refused without a number");
    Batch batch;
    batch.Add(provtest::Request("svm1", "lun1"));
    EXPECT_EQ(1, kdso_createLUNs(batch.Items(), batch.Count(), nullptr));
    EXPECT_EQ(70003, batch[0].ErrorCode());
    EXPECT_EQ("Connection failed. Error[refused without a number]", batch[0].ErrorText());
}

TEST_F(ProvisionEntryPoints, UnreadableCredentialsEndTheCallWith70001) {
    Batch batch;
    // Fails a read in the middle of the connection details. The text of that read is appended
    // directly to the entry point's own prefix.
    batch.Add(provtest::Request("svm1", "lun1")).Script().Push(Op::GetVserver, Answer::Fail(1));
    EXPECT_EQ(1, kdso_deleteLUNs(batch.Items(), batch.Count(), nullptr));
    EXPECT_EQ(70001, batch[0].ErrorCode());
    EXPECT_EQ("Error getting filer credentials.Unable to get the vserver name information.",
              batch[0].ErrorText());
}

TEST_F(ProvisionEntryPoints, UnreadableDetailsEndTheCallWith70001) {
    Batch batch;
    hostsim::LunRequestData data = provtest::Request("svm1", "lun1");
    // An empty aggregate name is enough to refuse the create, although the LUN and volume names
    // are there. The second request is valid and must still stay untouched.
    data.aggregateName.clear();
    batch.Add(data);
    batch.Add(provtest::Request("svm1", "lun2"));
    EXPECT_EQ(1, kdso_createLUNs(batch.Items(), batch.Count(), nullptr));
    EXPECT_EQ(70001, batch[0].ErrorCode());
    EXPECT_EQ("Error getting and setting object details.One or more of the required parameters "
              "lunname, volname or aggregate name is empty.",
              batch[0].ErrorText());
    EXPECT_FALSE(batch[1].Status());
}

TEST_F(ProvisionEntryPoints, NoLunsIsNoSuccessAndTouchesNothing) {
    Batch batch;
    batch.Add(provtest::Request("svm1", "lun1"));
    // An empty or negative count returns 1, the same code as a failed first LUN. The batch does
    // hold a request, so an entry point that ignored the count would be caught by the checks after
    // the loop.
    for (EntryPoint entry : {&kdso_createLUNs, &kdso_deleteLUNs, &kdso_mapLUNs, &kdso_unmapLUNs,
                             &kdso_resizeLUNs, &kdso_resolveLunsToUsers}) {
        EXPECT_EQ(1, entry(batch.Items(), 0, nullptr));
        EXPECT_EQ(1, entry(batch.Items(), -1, nullptr));
    }
    EXPECT_FALSE(batch[0].Status());
    EXPECT_EQ(0, batch[0].Script().Calls(Op::GetJobId));
    sim::Lock lock(sim::WorldMutex());
    // No array connection object was made either: the count is checked before any set-up.
    EXPECT_EQ(0, sim::TheWorld().counters.createdOntap);
}

TEST_F(ProvisionEntryPoints, TheVersionIsOneZeroZero) {
    // Start values that differ from the expected ones, so an output left unwritten is noticed.
    std::int16_t major = 9, minor = 9, revision = 9;
    kdso_sProvVersion(&major, &minor, &revision);
    EXPECT_EQ(1, major);
    EXPECT_EQ(0, minor);
    EXPECT_EQ(0, revision);
}

// One connection serves the call, aimed at each LUN's own array in turn.
TEST_F(ProvisionEntryPoints, EachLunOfABatchIsHandledOnItsOwnArray) {
    Batch created;
    created.Add(provtest::Request("svm1", "lunA", "volA"));
    created.Add(provtest::Request("svm2", "lunB", "volB"));
    ASSERT_EQ(0, kdso_createLUNs(created.Items(), created.Count(), nullptr))
        << created[0].ErrorText() << created[1].ErrorText();
    EXPECT_TRUE(provtest::LunAt("svm1", "/vol/volA/lunA"));
    EXPECT_TRUE(provtest::LunAt("svm2", "/vol/volB/lunB"));
    // Checks the crossed pairs as well: a connection still aimed at the first array would put volB
    // on svm1.
    EXPECT_FALSE(provtest::VolumeOn("svm1", "volB"));
    EXPECT_FALSE(provtest::VolumeOn("svm2", "volA"));
    EXPECT_EQ("/svm2/volB", created[1].Data().volumePath);
    EXPECT_EQ(1, sim::CallCount("LunCreate", "svm1"));
    EXPECT_EQ(1, sim::CallCount("LunCreate", "svm2"));
    {
        // The inner scope gives the world's mutex back before the entry points below work on the
        // simulated arrays again.
        sim::Lock lock(sim::WorldMutex());
        // One connection object for two LUNs on two arrays: it is aimed anew, not made again.
        EXPECT_EQ(1, sim::TheWorld().counters.createdOntap);
    }

    Batch mapped;
    mapped.Add(provtest::Request("svm1", "lunA", "volA"));
    mapped.Add(provtest::Request("svm2", "lunB", "volB"));
    ASSERT_EQ(0, kdso_mapLUNs(mapped.Items(), mapped.Count(), nullptr));
    EXPECT_EQ(1u, provtest::LunAt("svm1", "/vol/volA/lunA")->mappings.size());
    EXPECT_EQ(1u, provtest::LunAt("svm2", "/vol/volB/lunB")->mappings.size());
    EXPECT_TRUE(provtest::IgroupOn("svm2", "client1_igroup_provisioning_iscsi"));

    // The unmap has to come before the delete, because a LUN that is still mapped is not deleted.
    ASSERT_EQ(0, kdso_unmapLUNs(mapped.Items(), mapped.Count(), nullptr));
    Batch deleted;
    deleted.Add(provtest::Request("svm1", "lunA", "volA"));
    deleted.Add(provtest::Request("svm2", "lunB", "volB"));
    ASSERT_EQ(0, kdso_deleteLUNs(deleted.Items(), deleted.Count(), nullptr))
        << deleted[0].ErrorText() << deleted[1].ErrorText();
    EXPECT_FALSE(provtest::LunAt("svm1", "/vol/volA/lunA"));
    EXPECT_FALSE(provtest::LunAt("svm2", "/vol/volB/lunB"));
    // Each delete makes this call once, on the LUN's own array, so the counts also show that the
    // connection was aimed anew here.
    EXPECT_EQ(1, sim::CallCount("UncloneLunFromSnap", "svm1"));
    EXPECT_EQ(1, sim::CallCount("UncloneLunFromSnap", "svm2"));
}

TEST_F(ProvisionEntryPoints, AMappedLunIsNotDeleted) {
    // The mapping is the only obstacle: the same request deletes an unmapped "a" in the Delete row
    // of the batch cases.
    MapLuns({"a"});
    Batch batch;
    batch.Add(On("a"));
    EXPECT_EQ(1, kdso_deleteLUNs(batch.Items(), batch.Count(), nullptr));
    EXPECT_EQ(0u, batch[0].ErrorText().find("Lun [/vol/vol1/a] deletion failed. Error:["));
    EXPECT_TRUE(Exists("a"));
}

} // namespace
