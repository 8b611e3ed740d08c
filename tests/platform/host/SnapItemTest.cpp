/*
 * Exercises the simulated item that a plug-in reports to and reads from: metadata, status and
 * errors, log lines, array names, configuration and flags. Tests call it through the plug-in's
 * methods and then check the outcome in the recorded item data, or prepare that data with Update
 * and read it back through those methods. Array lookups also depend on the registered arrays in
 * the shared world, which the fixture resets before each test. An item must have been given an
 * array name before its array information or configuration can be read.
 */
#include "hostsim/SnapItem.h"
#include "hostsim/ArrayManagement.h"
#include "sim/World.h"

#include <cstring>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>

using hostsim::Answer;
using hostsim::Op;
using ::testing::ElementsAre;

namespace {

class SnapItemTest : public ::testing::Test {
  protected:
    void SetUp() override { sim::ResetWorld(); }

    // Takes the interface type, so values are read the way a plug-in would read them. A failed
    // read becomes "(failed)", which can't be mistaken for the empty value of a type that was
    // never written.
    std::string Metadata(KDSO::SnapInfo &host, std::int16_t type) {
        char buffer[256];
        std::int16_t size = sizeof buffer;
        return host.GetSnapMetadata(type, buffer, &size) == 0 ? buffer : "(failed)";
    }

    static void Register(const std::string &name, int id, std::vector<std::string> aliases) {
        sim::RegisteredArray entry;
        entry.name = name;
        entry.userName = "admin";
        entry.password = "Secret-pw9";
        entry.controlHostId = id;
        entry.aliases = std::move(aliases);
        hostsim::RegisterArray(entry);
    }

    hostsim::SnapItem item;
};

TEST_F(SnapItemTest, MetadataWrittenInOnePhaseIsReadInTheNext) {
    KDSO::SnapInfo &prepare = item; // the plug-in sees only the interface
    EXPECT_EQ(0, prepare.SetSnapMetadata(6, "filer1:/vol/vol1:snap1"));
    EXPECT_EQ(0, prepare.SetSnapMetadata2(62, "busy"));

    KDSO::SnapInfo &mount = item;
    EXPECT_EQ("filer1:/vol/vol1:snap1", Metadata(mount, 6));
    EXPECT_EQ("busy", Metadata(mount, 62));
    EXPECT_EQ("", Metadata(mount, 16)); // never written: an empty value

    // A null text removes the value, yet the call is still recorded as a third write with its
    // cleared mark. The recorded setter number tells SetSnapMetadata2 from SetSnapMetadata.
    EXPECT_EQ(0, mount.SetSnapMetadata(6, nullptr));
    EXPECT_FALSE(item.Metadata(6));
    const auto writes = item.Data().metadataWrites;
    ASSERT_EQ(3u, writes.size());
    EXPECT_EQ(2, writes[1].setter);
    EXPECT_TRUE(writes[2].cleared);
}

TEST_F(SnapItemTest, MultiPartMetadataAnswersEachPartWithItsLength) {
    item.Update([](hostsim::ItemData &d) { d.metadata[26] = {"abc", "de"}; });
    char buffer[64];
    std::vector<std::pair<int, std::string>> answers;
    // Two parts are stored but three are asked for: the part past the end succeeds with length 0
    // and empty text. The size that comes back counts characters without the NUL, so "abc" gives
    // 3.
    for (std::int16_t part = 0; part < 3; ++part) {
        std::int16_t size = sizeof buffer;
        ASSERT_EQ(0, item.GetSnapMetadataEx(2, 26, 0, buffer, &size, part));
        answers.emplace_back(size, buffer);
    }
    EXPECT_THAT(answers, ElementsAre(std::make_pair(3, std::string("abc")),
                                     std::make_pair(2, std::string("de")),
                                     std::make_pair(0, std::string())));
    EXPECT_EQ("abcde", Metadata(item, 26)); // the whole value, parts joined
}

TEST_F(SnapItemTest, ReportsAreKeptInOrderWithTheirLevels) {
    item.SetStatus(11);
    item.SetErrorCode(60515, "clone failed");
    // A code of 0 with no text becomes the current error code, while the earlier failure stays in
    // the list. The missing text is recorded as such and not as an empty string.
    item.SetErrorCode(0, nullptr);
    item.ReportMessage(2, "clone failed");
    // The argument contains a percent sign to show that the finished text is not used as a format
    // a second time.
    item.LogMessage(1, "KDSnapEngineNetApp::kdso_mapSnaps", "Volume path is [%s]", "/vol/v%1");
    item.SetStatus(12);

    const hostsim::ItemData data = item.Data();
    EXPECT_THAT(data.statusHistory, ElementsAre(11, 12));
    ASSERT_EQ(2u, data.errors.size());
    EXPECT_EQ(60515, data.errors[0].code);
    EXPECT_FALSE(data.errors[1].hasText);
    EXPECT_EQ(0, item.ErrorCode());
    ASSERT_EQ(1u, data.logs.size());
    EXPECT_EQ("Volume path is [/vol/v%1]", data.logs[0].text);
    EXPECT_EQ("KDSnapEngineNetApp::kdso_mapSnaps", data.logs[0].tag);

    sim::Lock lock(sim::WorldMutex());
    EXPECT_THAT(sim::TheWorld().product.receivedTexts,
                ::testing::IsSupersetOf({"clone failed", "Volume path is [/vol/v%1]"}));
}

TEST_F(SnapItemTest, ArrayNameIsTakenWhenArrayManagementKnowsOneOfTheNames) {
    Register("svm1", 31, {"svm1-lif.example.com"});
    // The bar separates alternative names. None of them is known, so the call returns 1 and the
    // item gets no entry, although the attempt itself is still recorded.
    EXPECT_EQ(1, item.SetArrayName("unknown|other"));
    char buffer[512];
    std::int16_t size = sizeof buffer;
    EXPECT_NE(0, item.GetArrayInfo(buffer, &size)); // no entry yet

    // One known name among the alternatives is enough, and the alias matches in spite of its
    // different case. The information then read is that of svm1, the entry that owns the alias.
    EXPECT_EQ(0, item.SetArrayName("unknown|SVM1-LIF.example.com"));
    size = sizeof buffer;
    ASSERT_EQ(0, item.GetArrayInfo(buffer, &size));
    EXPECT_EQ(*hostsim::ArrayInfoByName("svm1"), buffer);
    EXPECT_THAT(item.Data().arrayNamesSet,
                ElementsAre("unknown|other", "unknown|SVM1-LIF.example.com"));
}

TEST_F(SnapItemTest, ClusterAliasListsNameTheirEntry) {
    Register("svm1", 31, {"svm1-lif.example.com"});
    Register("svm2", 32, {});
    struct Case {
        const char *aliases;
        int accepted;
        const char *entry;
    };
    // In the first list an alias inside the numbered group is accepted and kept in the spelling
    // given. The second has no known name and leaves the item without one. In the third the number
    // 32 finds svm2, although neither the address nor nas2 is registered. The fourth has an
    // unknown number, 99, so the names after it decide.
    const Case cases[] = {
        {"##cmode##1$10.0.1.1,SVM1-LIF.example.com|2$other|", 0, "SVM1-LIF.example.com"},
        {"##cmode##1$10.0.1.1|2$other|", 1, ""},
        {"##arrayNum##32##10.0.2.1####cmode##1$10.0.2.1,nas2|", 0, "svm2"},
        {"##arrayNum##99##x##svm1-lif.example.com|other", 0, "svm1-lif.example.com"},
    };
    for (const Case &c : cases) {
        // A new item for each case keeps a name accepted earlier from hiding a refusal.
        hostsim::SnapItem fresh;
        EXPECT_EQ(c.accepted, fresh.SetArrayName(c.aliases)) << c.aliases;
        EXPECT_EQ(c.entry, fresh.Data().arrayName) << c.aliases;
    }
}

TEST_F(SnapItemTest, FilerConfigOfTheItemsEntry) {
    Register("filer7", 7, {});
    {
        sim::Lock lock(sim::WorldMutex());
        // Index 0 is filer7, since the world was reset and this is the one array registered.
        sim::TheWorld().product.arrays[0].filerConfig["SMCONFIG_NAME_USE_TUNNELING"] = 1;
        sim::TheWorld().product.arrays[0].filerConfigString["SMCONFIG_NAME_INITIATOR_GROUP"] =
            "ig_from_gui";
    }
    int value = -1;
    EXPECT_EQ(1, item.GetFilerConfig("SMCONFIG_NAME_USE_TUNNELING", &value)); // no entry
    item.Update([](hostsim::ItemData &d) { d.arrayName = "filer7"; });
    EXPECT_EQ(0, item.GetFilerConfig("SMCONFIG_NAME_USE_TUNNELING", &value));
    EXPECT_EQ(1, value);
    // "ig_from_gui" has 11 characters and needs 12 bytes with its NUL. It fits in 16, while a
    // stated size of 11 is refused with 2.
    char buffer[16];
    EXPECT_EQ(0, item.GetFilerConfigString("SMCONFIG_NAME_INITIATOR_GROUP", buffer, 16));
    EXPECT_STREQ("ig_from_gui", buffer);
    EXPECT_EQ(2, item.GetFilerConfigString("SMCONFIG_NAME_INITIATOR_GROUP", buffer, 11));
}

TEST_F(SnapItemTest, ValuesAndFlags) {
    item.Update([](hostsim::ItemData &d) {
        d.values[7] = 2;
        d.valuesJson[26] = "[]";
        d.stateFlags = 0x100000;
        d.inquiry[0] = {'N', 'E', 'T'};
    });
    int value = 0;
    EXPECT_EQ(0, item.GetValue(7, &value));
    EXPECT_EQ(2, value);
    EXPECT_NE(0, item.GetValue(8, &value));
    std::string json;
    EXPECT_TRUE(item.GetValueJson(26, json));
    EXPECT_FALSE(item.GetValueJson(27, json));
    // The 5 is a marker: a failed read must leave the caller's variable as it was.
    KDUint64 flags = 5;
    EXPECT_NE(0, item.GetValue64(24, &flags));
    EXPECT_EQ(5u, flags);

    // Setting adds to the flags already there, so the 0x100000 stored above survives until it is
    // cleared.
    item.SetStateFlags(0x2000000000ULL);
    EXPECT_TRUE(item.IsStateFlagSet(0x2000000000ULL | 0x100000));
    item.ClearStateFlags(0x100000);
    EXPECT_FALSE(item.IsStateFlagSet(0x100000));
    // An empty mask counts as not set.
    EXPECT_FALSE(item.IsStateFlagSet(0));

    unsigned char inquiry[256];
    // The fill of 0xff makes the padding visible: just three bytes are stored for page 0, and the
    // zero at index 255 shows that the rest of the buffer was cleared.
    std::memset(inquiry, 0xff, sizeof inquiry);
    ASSERT_EQ(0, item.GetInquiryData(0, inquiry, sizeof inquiry));
    EXPECT_EQ('T', inquiry[2]);
    EXPECT_EQ(0, inquiry[255]);
    EXPECT_NE(0, item.GetInquiryData(0x83, inquiry, sizeof inquiry));
}

TEST_F(SnapItemTest, ItemCanBeReportedOnFromSeveralThreads) {
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([this, t] {
            for (int i = 0; i < 200; ++i) {
                item.LogMessage(0, "worker", "line %d of %d", i, t);
                // Each thread sets a bit of its own, so an update lost between threads would leave
                // a gap in the final 0xf. Likewise 4 threads with 200 lines each must give exactly
                // 800 log entries.
                item.SetStateFlags(1ULL << t);
            }
        });
    for (std::thread &worker : workers)
        worker.join();
    EXPECT_EQ(800u, item.Logs().size());
    EXPECT_EQ(0xfu, item.Data().stateFlags);
}

} // namespace
