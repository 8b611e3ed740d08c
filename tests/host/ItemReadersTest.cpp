/*
 * Tests the readers that copy text out of a host item into strings: metadata stored in several
 * parts, and single texts chosen by a data type. The host side is an item whose calls can be
 * scripted to fail or to ask for a larger buffer, and whose call counts and log lines are checked
 * afterwards. Memory shortage is produced by an object that makes an array allocation fail while
 * it is in scope. The tests fix the results, the number of host calls and the log output together,
 * so a change in the retry or logging steps shows up here.
 */
#include "host/ItemReaders.h"
#include "FailingAllocation.h"
#include "HostTestSupport.h"
#include "host/HostVocabulary.h"

using hostsim::Answer;
using hostsim::Op;
using ::testing::ElementsAre;

namespace {

class ItemReadersTest : public HostFixture {};

TEST_F(ItemReadersTest, MultiPartMetadataReadsUpToTheFirstEmptyPart) {
    struct Case {
        const char *name;
        std::vector<std::string> stored;
        std::vector<std::string> expected;
    };
    // An empty part ends the list, so "never" is not read although it is stored. The 5000 and 7000
    // byte parts must come back uncut, which needs a buffer that grows on demand.
    const Case cases[] = {
        {"two parts", {"part-a", "part-b"}, {"part-a", "part-b"}},
        {"first part empty", {"", "never"}, {}},
        {"nothing stored", {}, {}},
        {"parts larger than the work buffer",
         {std::string(5000, 'x'), std::string(7000, 'y')},
         {std::string(5000, 'x'), std::string(7000, 'y')}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        hostsim::SnapItem parts;
        parts.Update(
            [&](hostsim::ItemData &d) { d.metadata[SM_MDT_EXT_BACKUP_INSTANCE] = c.stored; });
        // The old entry must be gone afterwards, even when nothing is stored: the reader replaces
        // the vector's content and does not append to it.
        std::vector<std::string> values{"stale"};
        EXPECT_TRUE(GetSnapMetadataEx(&parts, SM_MDT_EXT_BACKUP_INSTANCE, values));
        EXPECT_EQ(c.expected, values);
        EXPECT_TRUE(parts.Logs().empty());
    }
}

TEST_F(ItemReadersTest, MultiPartSizeCarriesOverFromPartToPart) {
    // Each part's call starts with the length the previous part left: "a" leaves 1, so
    // "bb" first answers too small; "bb" leaves 2, enough for the empty end part.
    SetMetadata(SM_MDT_EXT_BACKUP_INSTANCE_LREP_SEC, {"a", "bb"});
    std::vector<std::string> values;
    ASSERT_TRUE(GetSnapMetadataEx(&item, SM_MDT_EXT_BACKUP_INSTANCE_LREP_SEC, values));
    EXPECT_THAT(values, ElementsAre("a", "bb"));
    // One call reads "a", two read "bb" (too small, then the retry), and one finds the empty end
    // part, which makes 4.
    EXPECT_EQ(1 + 2 + 1, item.Script().Calls(Op::GetSnapMetadataEx));
}

TEST_F(ItemReadersTest, MultiPartFailureKeepsThePartsReadSoFar) {
    SetMetadata(SM_MDT_EXT_BACKUP_INSTANCE, {"first", "second"});
    // The script is used up in order: the first call is answered normally and the second fails, so
    // "first" is already in the vector when the reader gives up. Callers can therefore see a
    // partly filled vector together with a false result.
    item.Script().Push(Op::GetSnapMetadataEx, Answer::AsHost());
    item.Script().Push(Op::GetSnapMetadataEx, Answer::Fail());
    std::vector<std::string> values;
    EXPECT_FALSE(GetSnapMetadataEx(&item, SM_MDT_EXT_BACKUP_INSTANCE, values));
    EXPECT_THAT(values, ElementsAre("first"));
    const auto lines = LogsTagged("GetSnapMetadataEx");
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(2, lines[0].level);
    EXPECT_EQ("Unable to get metadata[26]", lines[0].text);
}

TEST_F(ItemReadersTest, MultiPartAnswerWithoutABufferIsAFailure) {
    SetMetadata(SM_MDT_EXT_BACKUP_INSTANCE, {"first"});
    // The host answers 0 although no buffer could be allocated.
    item.Script().Push(Op::GetSnapMetadataEx, Answer::Fail(0));
    std::vector<std::string> values;
    // The failure lasts as long as this object is in scope, so it is created right before the call
    // under test. A host answer of 0 must not be taken for an empty end part when there is no
    // buffer to look into.
    testalloc::FailingNothrowArrays failing(1);
    EXPECT_FALSE(GetSnapMetadataEx(&item, SM_MDT_EXT_BACKUP_INSTANCE, values));
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(1u, LogsTagged("GetSnapMetadataEx").size());
}

TEST_F(ItemReadersTest, SnapInfoDataSelectsTheGetterOfItsType) {
    item.Update([](hostsim::ItemData &d) {
        d.sourceDevice = "/dev/sdc";
        d.hostIdentifier = "{host:esx1}";
        d.snapUUID = "uuid-1";
        d.arrayInfoText = "{hostid:3,arrayId:filer3}";
    });
    // Each field of the item holds a different text, so a type wired to the wrong getter gives a
    // wrong value.
    struct Case {
        _eNASnapInfoDataType type;
        const char *expected;
    };
    const Case cases[] = {{NASNAPINFO_SOURCE_DEVICE, "/dev/sdc"},
                          {NASNAPINFO_HOST_IDENTIFIER, "{host:esx1}"},
                          {NASNAPINFO_SNAP_UUID, "uuid-1"},
                          {NASNAPINFO_ARRAY_INFO, "{hostid:3,arrayId:filer3}"}};
    for (const Case &c : cases) {
        std::string value;
        EXPECT_TRUE(GetSnapInfoData(&item, c.type, value)) << c.type;
        EXPECT_EQ(c.expected, value);
    }
    const auto lines = LogsTagged("KDSnapNetApp::GetSnapInfoData");
    // Each call logs one line, so index 3 belongs to the last case, NASNAPINFO_ARRAY_INFO, whose
    // number 4 appears in the text.
    ASSERT_EQ(4u, lines.size());
    EXPECT_EQ(0, lines[3].level);
    EXPECT_EQ("Get snap information for data type [4]", lines[3].text);
}

TEST_F(ItemReadersTest, SnapInfoDataFailsOnEmptyTextUnknownTypeAndRefusedGetter) {
    std::string value = "stale";
    EXPECT_FALSE(GetSnapInfoData(&item, NASNAPINFO_SNAP_UUID, value)); // empty
    EXPECT_EQ("", value);

    // 7 is none of the types used above. The counters prove that no getter was tried as a
    // fallback; GetSnapUUID is left out of the sum because the call before this one was for that
    // type.
    EXPECT_FALSE(GetSnapInfoData(&item, static_cast<_eNASnapInfoDataType>(7), value));
    EXPECT_EQ(0, item.Script().Calls(Op::GetSourceDevice) +
                     item.Script().Calls(Op::GetHostIdentifier) +
                     item.Script().Calls(Op::GetArrayInfo));

    item.Update([](hostsim::ItemData &d) { d.sourceDevice = "/dev/sdd"; });
    // The host keeps answering that the buffer is too small. The reader gives up after 3 calls, so
    // a host that never settles on a size cannot hold it in a loop.
    item.Script().Always(Op::GetSourceDevice, Answer::TooSmall(100));
    EXPECT_FALSE(GetSnapInfoData(&item, NASNAPINFO_SOURCE_DEVICE, value));
    EXPECT_EQ(3, item.Script().Calls(Op::GetSourceDevice));
    // Only the "Get snap information" lines: none of these failures adds a message.
    EXPECT_EQ(3u, item.Logs().size());
}

TEST_F(ItemReadersTest, SnapInfoDataWithoutABufferAsksNothing) {
    item.Update([](hostsim::ItemData &d) { d.snapUUID = "uuid-2"; });
    std::string value;
    testalloc::FailingNothrowArrays failing(1);
    EXPECT_FALSE(GetSnapInfoData(&item, NASNAPINFO_SNAP_UUID, value));
    EXPECT_EQ(0, item.Script().Calls(Op::GetSnapUUID));
    const auto lines = item.Logs();
    // The first line is the usual "Get snap information" line, logged before the allocation is
    // tried; the second reports the failure.
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(0, lines[1].level);
    EXPECT_EQ("Unable to allocate memory for input buffer.", lines[1].text);
}

} // namespace
