// The snapshot UUID: its parser, and the location read back from an item.
#include "identify/SnapLocation.h"

#include "array/ArrayInfoCache.h"
#include "devices_test_world.h"
#include "host/HostVocabulary.h"
#include "hostsim/OSUtil.h"
#include "hostsim/SnapItem.h"
#include "kd/EvDebug.h"
#include "location_test_support.h"
#include "sim/Builder.h"

#include <gtest/gtest.h>

namespace {

using devicetest::CountLoggedContaining;
using hostsim::Answer;
using hostsim::Op;

// ---- ParseUniqueId

struct UuidCase {
    // The text is the input and the other members are the expected results. A refused text expects
    // four empty strings, even where some of its fields were readable.
    const char *text;
    bool parsed;
    const char *array;
    const char *volume;
    const char *snapshot;
    const char *path;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// UuidCase. It makes a failing case show its text instead of raw bytes. The text must not be null,
// which is one reason the null input has a test of its own.
void PrintTo(const UuidCase &c, std::ostream *out) {
    *out << '"' << c.text << '"';
}

class SnapUuidParse : public ::testing::TestWithParam<UuidCase> {};

TEST_P(SnapUuidParse, SplitsFourFieldsOrLeavesNothing) {
    const UuidCase &c = GetParam();
    // Outputs that still hold an earlier snapshot's location, as a caller's reused variables.
    std::string array = "old", volume = "oldvol", snapshot = "oldsnap", path = "/vol/old/l";
    EXPECT_EQ(ParseUniqueId(1, c.text, array, volume, snapshot, path), c.parsed);
    EXPECT_EQ(array, c.array);
    EXPECT_EQ(volume, c.volume);
    EXPECT_EQ(snapshot, c.snapshot);
    EXPECT_EQ(path, c.path);
    // A refusal logs exactly one line and a success none.
    EXPECT_EQ(CountLoggedContaining("Unable to parse FileServer, Volume, Snap, LunPath"),
              c.parsed ? 0 : 1);
}

// The first three separators split the text and the rest is the path, so
// "fas1|vol1|snapA|/vol/vol1/a|b" yields the path "/vol/vol1/a|b". An empty array, snapshot or
// path field refuses the whole text, as do fewer than three separators.
INSTANTIATE_TEST_SUITE_P(
    Texts, SnapUuidParse,
    ::testing::Values(UuidCase{"fas1|vol1|snapA_1600000000|/vol/vol1/lun1", true, "fas1", "vol1",
                               "snapA_1600000000", "/vol/vol1/lun1"},
                      UuidCase{"fas1|vol1|snapA|/vol/vol1/a|b", true, "fas1", "vol1", "snapA",
                               "/vol/vol1/a|b"},
                      UuidCase{"fas1|vol1||/vol/vol1/lun1", false, "", "", "", ""},
                      UuidCase{"fas1|vol1|snapA|", false, "", "", "", ""},
                      UuidCase{"|vol1|snapA|/p", false, "", "", "", ""},
                      UuidCase{"fas1|vol1|snapA", false, "", "", "", ""},
                      UuidCase{"fas1", false, "", "", "", ""},
                      UuidCase{"", false, "", "", "", ""}));

// Null differs from the empty string of the table, which is refused with a log line. The outputs
// are emptied in both cases.
TEST(SnapUuidParseNull, NoTextIsFalseWithoutALogLine) {
    std::string array = "a", volume = "v", snapshot = "s", path = "p";
    EXPECT_FALSE(ParseUniqueId(1, nullptr, array, volume, snapshot, path));
    EXPECT_TRUE(kdlog::Captured().empty());
    EXPECT_EQ(array + volume + snapshot + path, "");
}

TEST(SnapUuidParseMessage, NamesTheWholeValue) {
    // The outputs play no part here; the test compares the complete log line, which must quote the
    // identifier unshortened.
    std::string array, volume, snapshot, path;
    ParseUniqueId(1, "fas1|vol1||/vol/vol1/lun1", array, volume, snapshot, path);
    EXPECT_EQ(locationtest::CountLogged("ParseUniqueId Unable to parse FileServer, Volume, Snap, "
                                        "LunPath from uniqueIdentifier:[fas1|vol1||/vol/vol1/"
                                        "lun1]"),
              1);
}

// ---- GetVolumeAndFilerInfoFromSnap1

class SnapLocationFromItem : public ::testing::Test {
  protected:
    // Every entry has its own login, so the user name in a returned record shows which entry was
    // read.
    void SetUp() override {
        sim::Builder()
            .Cluster("cluster1")
            .Login("admin", "Cluster-Pass-1")
            .Register(11)
            .Vserver("svm1")
            .Login("vsadmin", "Vserver-Pass-2")
            .Register(12)
            .Filer("fas1")
            .Login("root", "Filer-Pass-3")
            .Register(13);
    }

    // The returned reference stays valid while further items are added: the vector owns pointers,
    // and its growth moves those and not the items. The device is fixed to /dev/sdb because the
    // expected messages name it.
    hostsim::SnapItem &Item(const std::string &arrayName,
                            const std::map<int, std::string> &metadata) {
        hostsim::ItemData data;
        data.sourceDevice = "/dev/sdb";
        data.arrayName = arrayName;
        for (const auto &entry : metadata)
            data.metadata[entry.first] = {entry.second};
        items.emplace_back(new hostsim::SnapItem(data));
        return *items.back();
    }

    struct Location {
        bool found = false;
        _NAArrayNameAndCreds record;
        std::string volume, snapshot, path;
    };

    // Starts from an empty Location each time, so it cannot show values left from an earlier call.
    // The test for that calls the function directly with reused variables.
    Location Locate(hostsim::SnapItem &item, bool clone, bool source) {
        Location location;
        location.found =
            GetVolumeAndFilerInfoFromSnap1(42, &util, &item, location.record, location.volume,
                                           location.snapshot, location.path, &cache, clone, source);
        return location;
    }

    hostsim::OSUtil util{42};
    NAArrayInfoCache cache{42};
    std::vector<std::unique_ptr<hostsim::SnapItem>> items;
};

// With both flags set the clone UUID wins over the source UUID, as the last case expects v35.
TEST_F(SnapLocationFromItem, EachFlagReadsItsOwnTypeOnly) {
    // Each type carries its own volume and snapshot, so the result reveals which one was read.
    const std::map<int, std::string> all = {{SM_MDT_SNAP_UUID, "fas1|v6|s6|/vol/v6/l"},
                                            {SM_MDT_CLONE_SNAP_UUID, "fas1|v35|s35|/vol/v35/l"},
                                            {SM_MDT_SOURCE_SNAP_UUID, "fas1|v82|s82|/vol/v82/l"}};
    struct {
        bool clone, source;
        const char *volume;
    } cases[] = {
        {false, false, "v6"}, {true, false, "v35"}, {false, true, "v82"}, {true, true, "v35"}};
    for (const auto &c : cases) {
        const Location location = Locate(Item("fas1", all), c.clone, c.source);
        EXPECT_TRUE(location.found);
        EXPECT_EQ(location.volume, c.volume) << c.clone << c.source;
        // Adding 1 skips the leading v: "v35" becomes "35", and the expected snapshot is "s35".
        EXPECT_EQ(location.snapshot, std::string("s") + (c.volume + 1));
    }
    // The plain form reads type 6 only, however the others are set.
    hostsim::SnapItem &cloneOnly =
        Item("fas1", {{SM_MDT_CLONE_SNAP_UUID, "fas1|v35|s35|/vol/v35/l"}});
    // The item holds a clone UUID only, so the plain form has to report empty metadata instead of
    // falling back to it.
    _NAArrayNameAndCreds record;
    std::string volume, snapshot, path;
    EXPECT_FALSE(GetVolumeAndFilerInfoFromSnap(42, &util, &cloneOnly, record, volume, snapshot,
                                               path, &cache, false));
    EXPECT_EQ(locationtest::CountItemLogsContaining(cloneOnly, "seems to be empty"), 1);
}

// The item names svm1 while its UUID names fas1. The record with the credentials follows the item,
// and the path still comes from the UUID.
TEST_F(SnapLocationFromItem, ArrayEntryIsTheItemsNotTheUuids) {
    const Location location =
        Locate(Item("svm1", {{SM_MDT_SNAP_UUID, "fas1|vol1|snapA|/vol/vol1/lun1"}}), false, false);
    ASSERT_TRUE(location.found);
    EXPECT_EQ(location.record.sArrayName, "svm1");
    EXPECT_EQ(location.record.sUserName, "vsadmin");
    EXPECT_EQ(location.path, "/vol/vol1/lun1");
}

TEST_F(SnapLocationFromItem, MalformedUuidLocatesNothingAfterAGoodOne) {
    _NAArrayNameAndCreds record;
    std::string volume, snapshot, path;
    // This success fills all the variables, which gives the second call something to clear.
    ASSERT_TRUE(GetVolumeAndFilerInfoFromSnap(
        42, &util, &Item("fas1", {{SM_MDT_SNAP_UUID, "fas1|vol1|snapA|/vol/vol1/lun1"}}), record,
        volume, snapshot, path, &cache, false));
    // The next item's value has two separators only: the same variables must not keep the
    // first snapshot (a later delete would act on it).
    hostsim::SnapItem &second = Item("fas1", {{SM_MDT_SNAP_UUID, "fas1|vol2|snapB"}});
    EXPECT_FALSE(GetVolumeAndFilerInfoFromSnap(42, &util, &second, record, volume, snapshot, path,
                                               &cache, false));
    // The record has to be emptied too, password included, or a caller could go on with the first
    // item's array.
    EXPECT_EQ(volume + snapshot + path + record.sArrayName + record.sPassword, "");
    // A malformed UUID is only logged on the item. A missing array entry, by contrast, sets the
    // code 62005.
    EXPECT_EQ(second.ErrorCode(), 0);
    EXPECT_EQ(locationtest::CountItemLogsContaining(second, "is malformed"), 1);
}

TEST_F(SnapLocationFromItem, ReadFailuresAreReportedOnTheItem) {
    hostsim::SnapItem &noDevice = Item("fas1", {{SM_MDT_SNAP_UUID, "fas1|v|s|/p"}});
    // The device read answers "too small" however often it is repeated, so the caller has to give
    // up by itself. The count below fixes that at three calls.
    noDevice.Script().Always(Op::GetSourceDevice, Answer::TooSmall(5000));
    EXPECT_FALSE(Locate(noDevice, false, false).found);
    ASSERT_EQ(noDevice.Reports().size(), 1u);
    EXPECT_EQ(noDevice.Reports()[0].text,
              "GetVolumeAndFilerInfoFromSnap: Error:Unable to get the source device.");
    EXPECT_EQ(noDevice.Script().Calls(Op::GetSourceDevice), 3);

    hostsim::SnapItem &unreadable = Item("fas1", {{SM_MDT_SNAP_UUID, "fas1|v|s|/p"}});
    // Here the device can be read and only the metadata fails, so the message is able to name
    // /dev/sdb.
    unreadable.Script().Always(Op::GetSnapMetadata, Answer::TooSmall(100));
    EXPECT_FALSE(Locate(unreadable, false, false).found);
    EXPECT_EQ(locationtest::CountItemLogsContaining(
                  unreadable, "Error:Unable to get the snapUUID for device :[/dev/sdb]"),
              1);

    // Metadata that is absent gets a different message from metadata that cannot be read.
    hostsim::SnapItem &empty = Item("fas1", {});
    EXPECT_FALSE(Locate(empty, false, false).found);
    EXPECT_EQ(locationtest::CountItemLogsContaining(
                  empty, "Error:Metadata (snapUUID) for device :[/dev/sdb] seems to be empty"),
              1);
}

TEST_F(SnapLocationFromItem, MissingArrayEntryGives62005) {
    // The UUID is well formed and names the registered fas1, so the failure can only come from the
    // item's own array name.
    hostsim::SnapItem &item = Item("nosuch", {{SM_MDT_SNAP_UUID, "fas1|vol1|snapA|/vol/vol1/l"}});
    const Location location = Locate(item, false, false);
    EXPECT_FALSE(location.found);
    const std::string message =
        "GetVolumeAndFilerInfoFromSnap: Error:Unable to get the array information for "
        "device:[/dev/sdb]";
    EXPECT_EQ(item.ErrorCode(), 62005);
    EXPECT_EQ(item.ErrorText(), message);
    // Stops the test before back() is called on an empty list, which would be undefined.
    ASSERT_FALSE(item.Reports().empty());
    EXPECT_EQ(item.Reports().back().text, message);
}

} // namespace
