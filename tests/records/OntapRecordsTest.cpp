// Defaults and Clear rules of the array client library's records that callers rely on.
#include "host/OntapRecords.h"

#include <gtest/gtest.h>

namespace {

// std::set iterates in ascending order, so the result does not depend on the order of insertion. A
// comma goes before each item but the first: {"sys", "krb5"} gives "krb5,sys", and an empty set
// gives an empty text.
std::string Joined(const std::set<std::string> &items) {
    std::string text;
    for (const std::string &item : items)
        text += (text.empty() ? "" : ",") + item;
    return text;
}

// Gives the fields that the tests below check values other than their defaults, so that a field
// which Clear or a copy misses stands out.
SVSMRelationshipInfo FilledRelationship() {
    SVSMRelationshipInfo relationship;
    relationship.sSrcFiler = "svm1";
    relationship.sSrcPath = "svm1:vol1";
    relationship.eRelationshipType = RELATIONSHIP_TYPE_MIRROR_VAULT;
    relationship.sMirrorState = "broken-off";
    relationship.iFlags = 1;
    relationship.sRelationshipId = "rel-1";
    relationship.sDstUserName = "vsadmin";
    relationship.sDstPassword = "dst-pass";
    relationship.bIsConstituent = true;
    return relationship;
}

TEST(OntapRecords, InitiatorGroupAssignmentStartsAndClearsToNoLunId) {
    LunIgroupAssign_t assign;
    // -1 stands for no LUN id, because 0 is an id that a LUN can really be mapped at. Zeroing the
    // record would therefore make it claim LUN 0.
    EXPECT_EQ(-1, assign.iLunId);

    assign.sIgroupName = "host1_iscsi";
    assign.vInitiators = {"iqn.a", "iqn.b"};
    assign.sOsType = "linux";
    assign.bIsIscsi = true;
    assign.iLunId = 3;
    assign.iError = 39;
    assign.sErrorMsg = "os type mismatch";
    assign.sAttr8 = "x";
    assign.Clear();

    EXPECT_EQ(-1, assign.iLunId);
    EXPECT_TRUE(assign.vInitiators.empty());
    EXPECT_TRUE(assign.sIgroupName.empty());
    EXPECT_TRUE(assign.sOsType.empty());
    EXPECT_FALSE(assign.bIsIscsi);
    EXPECT_EQ(0, assign.iError);
    EXPECT_TRUE(assign.sErrorMsg.empty());
    EXPECT_TRUE(assign.sAttr8.empty());
}

TEST(OntapRecords, NonZeroDefaults) {
    // A new aggregate record starts with state 15, while a new volume record below starts with 0,
    // so a state of zero cannot be assumed for every record.
    EXPECT_EQ(15, MOAggregateInfo().iState);
    const VolumeInfo_t volume;
    EXPECT_TRUE(volume.bAttr25);
    EXPECT_EQ(0, volume.iState);
    EXPECT_EQ(0, volume.iSnapshotCount);
    EXPECT_EQ(0u, volume.llTotalSize);
    EXPECT_FALSE(volume.bAttr29);
}

TEST(OntapRecords, ExportRuleHostSetsJoinInAscendingOrderWithoutDuplicates) {
    NFSSecurityRuleInfo_t rule;
    // Four inserts leave three names, since the second "alpha" is already in the set.
    for (const char *host : {"zeta", "alpha", "mid", "alpha"})
        rule.setRwHosts.insert(host);
    EXPECT_EQ("alpha,mid,zeta", Joined(rule.setRwHosts));

    NFSExportRuleInfo_t cmodeRule;
    // Assigning a list replaces the set's content and drops the repeated "sys".
    cmodeRule.setRoRules = {"sys", "krb5", "sys"};
    EXPECT_EQ("krb5,sys", Joined(cmodeRule.setRoRules));
    cmodeRule.iRuleIndex = 1;
    cmodeRule.Clear();
    EXPECT_TRUE(cmodeRule.setRoRules.empty());
    EXPECT_EQ(0, cmodeRule.iRuleIndex);
}

// The constituent mark is the one field checked here that outlives Clear. Code that reuses the
// record for another relationship has to set it anew.
TEST(OntapRecords, RelationshipClearKeepsOnlyTheConstituentMark) {
    SVSMRelationshipInfo relationship = FilledRelationship();
    relationship.Clear();

    EXPECT_TRUE(relationship.bIsConstituent);
    EXPECT_TRUE(relationship.sSrcFiler.empty());
    EXPECT_TRUE(relationship.sSrcPath.empty());
    EXPECT_EQ(RELATIONSHIP_TYPE_NONE, relationship.eRelationshipType);
    EXPECT_TRUE(relationship.sMirrorState.empty());
    EXPECT_EQ(0, relationship.iFlags);
    EXPECT_TRUE(relationship.sRelationshipId.empty());
    EXPECT_TRUE(relationship.sDstUserName.empty());
    EXPECT_TRUE(relationship.sDstPassword.empty());

    // A record that never had the mark: Clear keeps the value as it was and does not switch it on.
    SVSMRelationshipInfo plain;
    plain.sSrcFiler = "filer";
    plain.Clear();
    EXPECT_FALSE(plain.bIsConstituent);
}

// A copy takes the credentials and flags along with the relationship, so a caller can pass the
// record on by value without filling them in again.
TEST(OntapRecords, CopiedRelationshipCarriesTheCallersBookkeeping) {
    const SVSMRelationshipInfo original = FilledRelationship();
    const SVSMRelationshipInfo copy = original;
    EXPECT_EQ("vsadmin", copy.sDstUserName);
    EXPECT_EQ("dst-pass", copy.sDstPassword);
    EXPECT_EQ(1, copy.iFlags);
    EXPECT_TRUE(copy.bIsConstituent);
    EXPECT_EQ(RELATIONSHIP_TYPE_MIRROR_VAULT, copy.eRelationshipType);
}

TEST(OntapRecords, ProgressClearKeepsNewestSnapshotAndClearsTheRelationshipByItsOwnRule) {
    _SVSMRelationshipProgressInfo progress;
    // The nested record is filled too, so that its own Clear rule can be told apart from a plain
    // reset.
    progress.stRelationship = FilledRelationship();
    progress.sOperationId = "op-1";
    progress.sExportedSnapshot = "snap.1";
    progress.sNewestSnapshot = "snap.2";
    progress.sLastError = "failed";
    // The same text as the newest snapshot: after Clear one of the two fields keeps it and the
    // other is empty.
    progress.sTransferringSnapshot = "snap.2";
    progress.llAttr7 = 5;
    progress.Clear();

    EXPECT_EQ("snap.2", progress.sNewestSnapshot);
    EXPECT_TRUE(progress.sOperationId.empty());
    EXPECT_TRUE(progress.sExportedSnapshot.empty());
    EXPECT_TRUE(progress.sLastError.empty());
    EXPECT_TRUE(progress.sTransferringSnapshot.empty());
    EXPECT_EQ(0u, progress.llAttr7);
    EXPECT_TRUE(progress.stRelationship.sRelationshipId.empty());
    // The id is gone but the mark is still there, so the nested record was cleared by its own
    // Clear. Replacing it with a new record would have turned the mark to false.
    EXPECT_TRUE(progress.stRelationship.bIsConstituent);
}

// In contrast to the relationship and progress records, none of the fields set here survives.
TEST(OntapRecords, SnapshotInfoClearResetsEveryField) {
    SnapShotInfo_t snapshot;
    snapshot.sName = "snap";
    snapshot.bAttr2 = true;
    snapshot.vAttr11 = {"a"};
    snapshot.llSize = 4096;
    snapshot.sVersionGUID = "guid";
    snapshot.sSnapmirrorLabel = "daily";
    snapshot.Clear();
    EXPECT_TRUE(snapshot.sName.empty());
    EXPECT_FALSE(snapshot.bAttr2);
    EXPECT_TRUE(snapshot.vAttr11.empty());
    EXPECT_EQ(0u, snapshot.llSize);
    EXPECT_TRUE(snapshot.sVersionGUID.empty());
    EXPECT_TRUE(snapshot.sSnapmirrorLabel.empty());
}

TEST(OntapRecords, ErrorCodeSetStoresBoth) {
    MoErrCode_t error;
    error.set(9, "maximum number of snapshots reached");
    EXPECT_EQ(9u, error.iErrorCode);
    EXPECT_EQ("maximum number of snapshots reached", error.sErrorMsg);
    // A second set replaces both values, so one object can serve several calls without keeping an
    // old message.
    error.set(0, "");
    EXPECT_EQ(0u, error.iErrorCode);
    EXPECT_TRUE(error.sErrorMsg.empty());
}

} // namespace
