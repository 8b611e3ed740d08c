// Defaults and Clear rules of the OCUM/DFM server records that callers rely on.
#include "host/DfmRecords.h"

#include <gtest/gtest.h>

namespace {

TEST(DfmRecords, NewDataSetIsEmptyWithConformanceZero) {
    // A const object without an initialiser compiles only if the type sets its plain members
    // itself, so this line also pins that the defaults are built into DataSetInfo.
    const DataSetInfo dataset;
    EXPECT_TRUE(dataset.vNodes.empty());
    EXPECT_TRUE(dataset.vRelationships.empty());
    EXPECT_EQ(0, dataset.stStatus.iConformance);
    EXPECT_TRUE(dataset.stStatus.vConformanceResults.empty());
}

// Clear is not a full reset: sText2 and the whole of stStatus survive it. Code that reuses a
// record has to overwrite these itself. Each field gets a non-default value first, so that one
// Clear skips is noticed.
TEST(DfmRecords, DataSetClearKeepsSecondTextAndStatus) {
    DataSetInfo dataset;
    dataset.sId = "ds-1";
    dataset.sName = "dataset";
    dataset.sText1 = "one";
    dataset.sText2 = "two";
    dataset.sText3 = "three";
    dataset.sText4 = "four";
    dataset.iAttr1 = 7;
    // Only the number of elements matters here, so default ones are enough.
    dataset.vNodes.resize(2);
    dataset.vRelationships.resize(1);
    dataset.stStatus.iConformance = 2;
    dataset.stStatus.vConformanceResults.resize(3);
    dataset.Clear();

    EXPECT_EQ("two", dataset.sText2);
    EXPECT_EQ(2, dataset.stStatus.iConformance);
    EXPECT_EQ(3u, dataset.stStatus.vConformanceResults.size());
    EXPECT_TRUE(dataset.sId.empty());
    EXPECT_TRUE(dataset.sName.empty());
    EXPECT_TRUE(dataset.sText1.empty());
    EXPECT_TRUE(dataset.sText3.empty());
    EXPECT_TRUE(dataset.sText4.empty());
    EXPECT_EQ(0, dataset.iAttr1);
    EXPECT_TRUE(dataset.vNodes.empty());
    EXPECT_TRUE(dataset.vRelationships.empty());
}

TEST(DfmRecords, VersionMemberDefaultsTrueAndClearsBackToTrue) {
    VersionMemberInfo member;
    EXPECT_TRUE(member.bAttr1);
    EXPECT_TRUE(member.stAttr11.bAttr4);

    // The flags default to true, so they are turned off first; otherwise a Clear that ignored them
    // would pass.
    member.bAttr1 = false;
    member.stAttr11.bAttr4 = false;
    // Two levels down: Clear has to reach through stAttr11 into its own nested record.
    member.stAttr11.stAttr2.eRelationshipType = 3;
    member.stMember.sPassword = "member-pass";
    member.sSnapName = "snap";
    member.Clear();

    EXPECT_TRUE(member.bAttr1);
    EXPECT_TRUE(member.stAttr11.bAttr4);
    EXPECT_EQ(0, member.stAttr11.stAttr2.eRelationshipType);
    EXPECT_TRUE(member.stMember.sPassword.empty());
    EXPECT_TRUE(member.sSnapName.empty());
}

TEST(DfmRecords, ExtReplicationClearRestoresTrueAndTheNestedRelationship) {
    ExtReplicationInfo replication;
    // The two flags have opposite defaults and each is set against its own. A Clear that merely
    // zeroed the record would leave bAttr4 wrong.
    replication.bAttr4 = false;
    replication.bAttr5 = true;
    replication.iAttr1 = 4;
    replication.stAttr2.sSrcMemberName = "src";
    replication.stAttr2.llValue = 12;
    replication.Clear();
    EXPECT_TRUE(replication.bAttr4);
    EXPECT_FALSE(replication.bAttr5);
    EXPECT_EQ(0, replication.iAttr1);
    EXPECT_TRUE(replication.stAttr2.sSrcMemberName.empty());
    EXPECT_EQ(0, replication.stAttr2.llValue);
}

// clear on the outer record resets the restore target only. The path part has its own clear, and a
// caller who wants everything empty must call both.
TEST(DfmRecords, RestorePathClearKeepsThePathPart) {
    RestorePathInfoDfm restore;
    restore.stPath.sPath = "/vol/vol1/file";
    restore.stPath.sHostName = "filer1";
    restore.stPath.sSnapName = "snap1";
    restore.sRestoreHostName = "filer2";
    restore.sRestoreVolume = "vol2";
    restore.bRestoreFlag = true;
    restore.clear();

    EXPECT_EQ("/vol/vol1/file", restore.stPath.sPath);
    EXPECT_EQ("filer1", restore.stPath.sHostName);
    EXPECT_EQ("snap1", restore.stPath.sSnapName);
    EXPECT_TRUE(restore.sRestoreHostName.empty());
    EXPECT_TRUE(restore.sRestoreVolume.empty());
    EXPECT_FALSE(restore.bRestoreFlag);

    // Shows that the path survived above by the outer record's rule and not because it cannot be
    // cleared.
    restore.stPath.clear();
    EXPECT_TRUE(restore.stPath.sPath.empty());
    EXPECT_TRUE(restore.stPath.sHostName.empty());
}

TEST(DfmRecords, CopiesCarryThePasswordFields) {
    DataSetMemberInfo member;
    member.sHostName = "filer1";
    member.sPassword = "member-pass";
    // Copy construction here; the second half of the test covers copy assignment.
    const DataSetMemberInfo memberCopy = member;
    EXPECT_EQ("member-pass", memberCopy.sPassword);

    PathInfoDfm path;
    path.sUserName = "root";
    path.sPassword = "path-pass";
    // Default-constructed on its own line so that the next one is an assignment and not another
    // construction.
    PathInfoDfm pathCopy;
    pathCopy = path;
    EXPECT_EQ("path-pass", pathCopy.sPassword);
    EXPECT_EQ("root", pathCopy.sUserName);
}

} // namespace
