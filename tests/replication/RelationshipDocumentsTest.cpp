// Reading the reservations and SVM mappings of a request from the host's JSON documents.
#include "ReplicationWorld.h"

#include "host/HostVocabulary.h"
#include "replication/RelationshipMgmt.h"

#include <gtest/gtest.h>

#include <climits>

namespace repltest {
namespace {

// Feeds relationship and SVM mapping documents to NARelationshipMgmt and checks what is accepted,
// how values are converted and how failures are reported. The constants and Reservation build JSON
// text; the fixture puts it on a host item together with copy type, application id and copy id,
// and Initialize reads it into vDBRelationships and vSVMMappings. Whether an empty mapping list is
// allowed depends on the copy type, so tests about reservations use 4, the vault type. The last
// test covers ParseRelationshipPath by itself, without the fixture.
const char *const kEnd =
    "{'ArrayNum': 31, 'EntityName': 'svmA:vol1', 'EntityId': 'u1', 'Flags': 0}";

// Builds one complete reservation. The fractional ReplicaGroupId and Flags are deliberate input
// for the number conversion: 12.9 has to be read as 12 and -3.5 as -3.
std::string Reservation(const std::string &groupId, const std::string &extra = "") {
    return "{'ReplicaGroupId': 12.9, 'GroupId': '" + groupId +
           "', 'GroupType': 1, 'Flags': -3.5, 'SrcEnitty': " + kEnd +
           ", 'TgtEntity': {'ArrayNum': 32, 'EntityName': 'svmB:vol1_dst', 'EntityId': 'u2', "
           "'Flags': 4}" +
           extra + "}";
}

const char *const kMapping = "{'SrcArrayNum': 31, 'TgtArrayNum': 32, 'Flags': 1, 'ReplicaPairId': "
                             "2, 'ArchGroupCopyId': 3, 'SrcArrayName': 'svmA', 'TgtArrayName': "
                             "'svmB', 'SrcArrayUUID': 'uA', 'TgtArrayUUID': 'uB'}";

// Holds one item and one manager per test. The members are constructed in the order they are
// declared, and manager takes the address of cache, which takes the address of util, so this order
// has to stay.
class RelationshipDocuments : public ::testing::Test {
  protected:
    void SetUp() override { BuildReplWorld(); }

    bool Init(const std::string &relationships, const std::string &mappings, int copyType = 5) {
        return InitWith(manager, relationships, mappings, copyType);
    }
    // Takes the manager as a parameter so that the table can use a fresh one per row. It
    // overwrites both documents and the three values on the shared item, so nothing of these is
    // left from an earlier call.
    bool InitWith(NARelationshipMgmt &with, const std::string &relationships,
                  const std::string &mappings, int copyType) {
        item.Update([&](hostsim::ItemData &data) {
            data.valuesJson[KDSO::GET_ARRAY_REPL_GROUP_INFO_JSN] = relationships;
            data.valuesJson[KDSO::GET_ARRAY_REPL_PAIR_INFO_JSN] = mappings;
            data.values[KDSO::GET_SNAP_COPY_TYPE] = copyType;
            data.values[KDSO::GET_VALUE_SUBCLINET_ID] = kAppId;
            data.values[KDSO::GET_VALUE_COPY_ID] = kCopyId;
        });
        return with.Initialize(&item);
    }

    hostsim::OSUtil util{5};
    NAConnectionObjectCache cache{5, &util, nullptr};
    KDUint64 jobId = 5;
    NARelationshipMgmt manager{&cache, jobId};
    hostsim::SnapItem item;
};

// One row of input and its result. The two counts are checked for failing rows too, where they
// state that nothing was kept.
struct DocumentCase {
    const char *name;
    std::string relationships;
    std::string mappings;
    int copyType;
    bool initialized;
    std::size_t reservations;
    std::size_t mappingCount;
};

// Empty text means no reservations and is accepted, while a parsed but empty array or an object is
// an error. An empty element is skipped, but one with a missing or mistyped field, or one that is
// no object, rejects the document, including good elements before it. A syntax error behaves
// differently: elements completed before it are kept, so one reservation followed by a cut-off
// second gives a count of 1.
TEST_F(RelationshipDocuments, DocumentsTable) {
    const std::string one = Reservation("rel-1");
    // For mappings, copy type 4 may come with none, whereas 5 and 0 need at least one. Flags is
    // required, but the UUIDs are not: a numeric or absent UUID still leaves a usable mapping.
    // Identical mappings are not merged, so the last row counts 2.
    const std::vector<DocumentCase> cases = {
        {"no reservations, vault without mapping", "", "[]", 4, true, 0, 0},
        {"no reservations, vault with empty mapping text", "", "", 4, true, 0, 0},
        {"an empty array of reservations", "[]", "[]", 4, false, 0, 0},
        {"an object instead of an array", "{}", "[]", 4, false, 0, 0},
        {"an empty element is skipped", "[{}, " + one + "]", "[]", 4, true, 1, 0},
        {"a missing GroupType",
         "[{'ReplicaGroupId': 1, 'GroupId': 'x', 'Flags': 0, "
         "'SrcEnitty': {}, 'TgtEntity': {}}]",
         "[]", 4, false, 0, 0},
        {"ReplicaGroupId as a string",
         "[{'ReplicaGroupId': '1', 'GroupId': 'x', 'GroupType': 1, 'Flags': 0, 'SrcEnitty': {}, "
         "'TgtEntity': {}}]",
         "[]", 4, false, 0, 0},
        {"an element that is no object", "[" + one + ", 5]", "[]", 4, false, 0, 0},
        {"a complete element, then a syntax error", "[" + one + ", {'Re", "[]", 4, true, 1, 0},
        {"a mirror copy without mapping", "", "[]", 5, false, 0, 0},
        {"another copy type with an empty mapping", "", "[]", 0, false, 0, 0},
        {"a mapping with a numeric UUID", "",
         "[{'SrcArrayNum': 31, 'TgtArrayNum': 32, 'Flags': 0, 'ReplicaPairId': 0, "
         "'ArchGroupCopyId': 0, 'SrcArrayName': 'svmA', 'TgtArrayName': 'svmB', 'SrcArrayUUID': "
         "5}]",
         5, true, 0, 1},
        {"a mapping without its Flags", "",
         "[{'SrcArrayNum': 31, 'TgtArrayNum': 32, 'ReplicaPairId': 0, 'ArchGroupCopyId': 0, "
         "'SrcArrayName': 'svmA', 'TgtArrayName': 'svmB'}]",
         5, false, 0, 0},
        {"two mappings", "", std::string("[") + kMapping + ", " + kMapping + "]", 5, true, 0, 2},
    };
    for (const DocumentCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new manager for each row keeps the counts below tied to that row's documents alone.
        NARelationshipMgmt fresh(&cache, jobId);
        EXPECT_EQ(c.initialized, InitWith(fresh, c.relationships, c.mappings, c.copyType));
        EXPECT_EQ(c.reservations, fresh.vDBRelationships.size());
        EXPECT_EQ(c.mappingCount, fresh.vSVMMappings.size());
        if (c.initialized) {
            // The ids come from the item's values and not from the documents, so they are expected
            // even when both lists are empty. They are checked only after a successful Initialize.
            EXPECT_EQ(kAppId, fresh.iAppId);
            EXPECT_EQ(kCopyId, fresh.iCopyId);
        }
    }
}

// Reads two reservations in one document: the first with ordinary values, the second with
// out-of-range numbers and empty ends. Copy type 4 lets the mapping list stay empty.
TEST_F(RelationshipDocuments, FieldsOfAReservation) {
    ASSERT_TRUE(Init("[" + Reservation("rel-1") +
                         ", {'ReplicaGroupId': 1e12, 'GroupId': 'rel-2', "
                         "'GroupType': -1e12, 'Flags': 0, 'SrcEnitty': {}, 'TgtEntity': {}}]",
                     "[]", 4));
    // Stops the test on a wrong count, because the lines below index both elements.
    ASSERT_EQ(2u, manager.vDBRelationships.size());
    const _DBRelationshipInfo &first = manager.vDBRelationships[0];
    // Fractions are cut off toward zero, not rounded: 12.9 gives 12, and -3.5 gives -3 rather than
    // -4.
    EXPECT_EQ(12, first.ReplicaGroupId);
    EXPECT_EQ(-3, first.Flags);
    // The document has only the joined name 'svmA:vol1'; the SVM and volume names are derived from
    // it by splitting at the colon.
    EXPECT_EQ("svmA", first.SrcEnitty.sSVMName);
    EXPECT_EQ("vol1", first.SrcEnitty.sVolumeName);
    EXPECT_EQ("svmB:vol1_dst", first.TgtEntity.EntityName);
    EXPECT_EQ(4, first.TgtEntity.Flags);
    const _DBRelationshipInfo &second = manager.vDBRelationships[1];
    // Numbers outside the 32-bit range are clamped to it.
    EXPECT_EQ(INT_MAX, second.ReplicaGroupId);
    EXPECT_EQ(INT_MIN, second.GroupType);
    // An empty end stays at its defaults even after an element that had one.
    EXPECT_EQ(0, second.SrcEnitty.ArrayNum);
    EXPECT_EQ("", second.SrcEnitty.EntityName);
    EXPECT_EQ("", second.SrcEnitty.sSVMName);
}

// The table shows that this input is rejected; here the reason must also reach the item, as an
// error code and a text the host can report.
TEST_F(RelationshipDocuments, MirrorCopyWithoutMappingFailsTheItem) {
    EXPECT_FALSE(Init("", "[]", 5));
    EXPECT_EQ(HOST_ERR_STORAGE_LAYOUT, item.ErrorCode());
    EXPECT_NE(std::string::npos, item.ErrorText().find("Mirror copy should be associated with at "
                                                       "least one SVM mapping."));
}

// The item has a copy type but neither document was ever set on it. That is an error even for a
// vault copy, unlike a document that is present with empty text.
TEST_F(RelationshipDocuments, UndeliveredDocumentsFailTheItem) {
    item.Update([](hostsim::ItemData &data) { data.values[KDSO::GET_SNAP_COPY_TYPE] = 4; });
    EXPECT_FALSE(manager.Initialize(&item));
    EXPECT_EQ(HOST_ERR_STORAGE_LAYOUT, item.ErrorCode());
    EXPECT_EQ("Failed to get relationship information from database.", item.ErrorText());
}

// The first Init succeeds with the same item, so the later failure can only come from the erased
// copy id.
TEST_F(RelationshipDocuments, MissingCopyIdFailsInitialisation) {
    ASSERT_TRUE(Init("", "[]", 4));
    item.Update([](hostsim::ItemData &data) { data.values.erase(KDSO::GET_VALUE_COPY_ID); });
    EXPECT_FALSE(manager.Initialize(&item));
    EXPECT_EQ(1, CountLogged("Failed to get CopyId."));
}

// An empty name in a mapping is filled in by looking up its array number: 31 is registered as
// svmA. A failed lookup is tolerated and does not reject the mapping.
TEST_F(RelationshipDocuments, EmptyMappingNamesComeFromTheArray) {
    ASSERT_TRUE(Init("",
                     "[{'SrcArrayNum': 31, 'TgtArrayNum': 99, 'Flags': 0, 'ReplicaPairId': 0, "
                     "'ArchGroupCopyId': 0, 'SrcArrayName': '', 'TgtArrayName': ''}]",
                     5));
    ASSERT_EQ(1u, manager.vSVMMappings.size());
    EXPECT_EQ("svmA", manager.vSVMMappings[0].SrcArrayName);
    // No array is registered under 99: the name stays empty and the read succeeds.
    EXPECT_EQ("", manager.vSVMMappings[0].TgtArrayName);
}

// 'u2' occurs twice, as target of the first mapping (array 2) and as source of the second (array
// 3). The expected 2 shows that both ends of a mapping are compared before the next one is looked
// at; searching all sources first would give 3.
TEST_F(RelationshipDocuments, ArrayIdForSvmUuidTakesTheFirstMatchingMapping) {
    ASSERT_TRUE(Init("",
                     "[{'SrcArrayNum': 1, 'TgtArrayNum': 2, 'Flags': 0, 'ReplicaPairId': 0, "
                     "'ArchGroupCopyId': 0, 'SrcArrayName': 'a', 'TgtArrayName': 'b', "
                     "'SrcArrayUUID': 'u1', 'TgtArrayUUID': 'u2'}, {'SrcArrayNum': 3, "
                     "'TgtArrayNum': 4, 'Flags': 0, 'ReplicaPairId': 0, 'ArchGroupCopyId': 0, "
                     "'SrcArrayName': 'c', 'TgtArrayName': 'd', 'SrcArrayUUID': 'u2'}]",
                     5));
    std::int32_t id = -1;
    EXPECT_TRUE(manager.GetArrayIdForSVMUUID("u2", id));
    EXPECT_EQ(2, id);
    id = -1;
    // For an unknown UUID the result is false and id keeps the value it had, so a caller must
    // check the return value before using it.
    EXPECT_FALSE(manager.GetArrayIdForSVMUUID("u9", id));
    EXPECT_EQ(-1, id);
}

// The path is split at the first colon, so 'svm1:vol:x' gives the volume 'vol:x'. An empty SVM
// part is accepted, as ':vol' shows; a path without a colon is not.
TEST(ParseRelationshipPathTest, Table) {
    struct Case {
        std::string path;
        bool ok;
        std::string svm, volume;
    } cases[] = {
        {"svm1:vol1", true, "svm1", "vol1"},
        {"svm1:vol:x", true, "svm1", "vol:x"},
        {"vol1", false, "", ""},
        {":vol", true, "", "vol"},
    };
    for (const Case &c : cases) {
        // Starting from "old" shows that both outputs are overwritten even on failure: 'vol1'
        // returns false and leaves them empty.
        std::string svm = "old", volume = "old";
        EXPECT_EQ(c.ok, ParseRelationshipPath(c.path, svm, volume)) << c.path;
        EXPECT_EQ(c.svm, svm) << c.path;
        EXPECT_EQ(c.volume, volume) << c.path;
    }
    // An empty path is the exception: it also returns false, but the outputs keep their previous
    // values.
    std::string svm = "kept", volume = "kept";
    EXPECT_FALSE(ParseRelationshipPath("", svm, volume));
    EXPECT_EQ("kept", svm);
    EXPECT_EQ("kept", volume);
}

} // namespace
} // namespace repltest
