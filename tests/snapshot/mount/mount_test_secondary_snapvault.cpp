// A 7-mode SnapVault secondary volume made writable: relationships removed, then the volume
// restored in place from the snapshot.
#include "host/HostVocabulary.h"
#include "hostsim/SnapItem.h"
#include "kd/EvDebug.h"
#include "ontap/OntapErrors.h"
#include "sim/Builder.h"
#include "sim/Counters.h"
#include "sim/Faults.h"
#include "sim/Find.h"
#include "sim/World.h"
#include "snapshot/mount/MountCall.h"
#include "snapshot/mount/MountSnapVaultWritable.h"

#include <gtest/gtest.h>

namespace {

// 7-mode filer "sec", volume "secvol" (snapshot snapA holds "/q1/data" = "vaulted"; the file
// changed afterwards) with `vaults` SnapVault relationships from pri:/vol/privol/q<n>.
void BuildVaultWorld(int vaults) {
    // The calls run in order, so snapA is taken between the two writes of /q1/data. That leaves
    // the text "vaulted" only in the snapshot, and the tests tell from the file's content alone
    // whether a restore ran.
    sim::Builder builder;
    builder.Filer("pri").Login("root", "Pri-Pass-1").Volume("privol");
    builder.Filer("sec")
        .Login("root", "Sec-Pass-2")
        .Volume("secvol")
        .File("/q1/data", "vaulted")
        .Snapshot("snapA")
        .File("/q1/data", "changed later");
    // With vaults 3 this pairs pri's q1, q2 and q3 with the same qtree names on secvol; with 0 it
    // adds nothing, which gives the world without relationships.
    for (int n = 1; n <= vaults; ++n) {
        const std::string qtree = "q" + std::to_string(n);
        builder.Relationship(1, sim::Endpoint{"pri", "privol", qtree},
                             sim::Endpoint{"sec", "secvol", qtree});
    }
}

// These must match the login BuildVaultWorld gives "sec". The struct is returned by value, so a
// test can blank one field without touching the others' credentials.
_NAArrayNameAndCreds SecCreds() {
    _NAArrayNameAndCreds creds;
    creds.sArrayName = "sec";
    creds.sUserName = "root";
    creds.sPassword = "Sec-Pass-2";
    return creds;
}

// Each run gets a MountCall of its own, so nothing recorded on one call carries over to the next.
// A createTime of 0 lets the restore from snapA go through, while a value that is not the
// snapshot's own makes it fail.
bool MakeWritable(hostsim::SnapItem &item, std::int64_t createTime = 0) {
    const bool snapVault = true;
    MountCall call(nullptr, 0, nullptr, 7);
    return MakeSnapVaultSecVolumeWritable(call, &item, SecCreds(), "secvol", "snapA", "",
                                          createTime, snapVault);
}

// The host-log lines of the step at level -1 that hold text.
int HostLogLines(const std::string &text) {
    // Level, tag and text must all match for a line to count. The capture is not emptied here, so
    // a test clears it just before the call whose lines it counts.
    int lines = 0;
    for (const kdlog::Line &line : kdlog::Captured())
        lines += line.level == -1 && line.tag == "MakeSnapVaultSecVolumeWritable" &&
                         line.text.find(text) != std::string::npos
                     ? 1
                     : 0;
    return lines;
}

// Counts the relationships of the whole world, not only those of secvol; BuildVaultWorld is what
// creates them here.
std::size_t Relationships() {
    sim::Lock lock(sim::WorldMutex());
    return sim::TheWorld().relationships.size();
}

// Needs the world of BuildVaultWorld, because both lookup results are dereferenced directly. The
// text is copied out while the lock is held.
std::string DataFile() {
    sim::Lock lock(sim::WorldMutex());
    return sim::FindVolume(*sim::FindSystem(sim::TheWorld(), "sec"), "secvol")->files["/q1/data"];
}

TEST(SnapVaultWritable, RelationshipsAreDeletedAndTheVolumeRestoredFromTheSnapshot) {
    BuildVaultWorld(3);
    hostsim::SnapItem item{hostsim::ItemData()};
    EXPECT_TRUE(MakeWritable(item));
    EXPECT_EQ(0u, Relationships());
    EXPECT_EQ("vaulted", DataFile());
    EXPECT_EQ(0, item.ErrorCode());
}

// True is also the result when there is nothing to remove. The restore hangs on having found
// relationships: without them it is not called, and the later content survives.
TEST(SnapVaultWritable, VolumeWithoutRelationshipsIsLeftAsItIs) {
    BuildVaultWorld(0);
    hostsim::SnapItem item{hostsim::ItemData()};
    EXPECT_TRUE(MakeWritable(item));
    EXPECT_EQ(0, sim::CallCount("InPlaceVolumeRestoreFromSnap2"));
    EXPECT_EQ("changed later", DataFile());
}

TEST(SnapVaultWritable, SecondFailedDeletionStopsBeforeTheRestore) {
    BuildVaultWorld(3);
    // Of three relationships the first deletion succeeds and the second fails. Two must remain:
    // one left would mean the loop went on to the third, and three that the first was rolled back.
    sim::FailNth("DeleteSecondarySnapVaultRelation", 2, MO_ERR_NOT_FOUND, "busy");
    hostsim::SnapItem item{hostsim::ItemData()};
    kdlog::ClearCapture();
    EXPECT_FALSE(MakeWritable(item));
    EXPECT_EQ(1, HostLogLines("Unable to delete SnapVault relationship for destintion path ["))
        << "a failed deletion is in the host's log";
    EXPECT_EQ(2u, Relationships()) << "the first deletion stays";
    EXPECT_EQ(0, sim::CallCount("InPlaceVolumeRestoreFromSnap2"));
    EXPECT_EQ("changed later", DataFile());
    EXPECT_EQ(HOST_ERR_DFM_JOB_FAILED, item.ErrorCode()) << "the item says why";
    EXPECT_NE(std::string::npos, item.ErrorText().find("Unable to delete SnapVault relationship"))
        << item.ErrorText();
    EXPECT_NE(std::string::npos, item.ErrorText().find("busy")) << "the array's own text";
}

TEST(SnapVaultWritable, FailedListOrRestoreFails) {
    BuildVaultWorld(1);
    // Only the next list call fails, so the second half of this test can list the same
    // relationship normally and get as far as the restore.
    sim::FailNext("GetSecondarySnapVaultRelations", MO_ERR_NO_VOLUME, "gone");
    hostsim::SnapItem listed{hostsim::ItemData()};
    kdlog::ClearCapture();
    EXPECT_FALSE(MakeWritable(listed));
    EXPECT_EQ(1, HostLogLines("Unable to get SnapVault relationships for volume [secvol]"))
        << "a failed list is in the host's log";
    EXPECT_EQ(1u, Relationships());
    EXPECT_EQ(HOST_ERR_DFM_JOB_FAILED, listed.ErrorCode());
    EXPECT_NE(std::string::npos,
              listed.ErrorText().find("Unable to get SnapVault relationships for volume [secvol]"))
        << listed.ErrorText();
    EXPECT_NE(std::string::npos, listed.ErrorText().find("gone")) << "the array's own text";

    // A fresh item keeps the list error above out of these checks. The creation time 12345 does
    // not fit snapA, so this run passes the list and fails at the restore, leaving the file's
    // later content in place.
    hostsim::SnapItem restored{hostsim::ItemData()};
    kdlog::ClearCapture();
    EXPECT_FALSE(MakeWritable(restored, 12345)) << "another creation time";
    EXPECT_EQ(0, HostLogLines("Unable to restore")) << "a failed restore is on the item only";
    EXPECT_EQ(HOST_ERR_DFM_JOB_FAILED, restored.ErrorCode());
    EXPECT_NE(std::string::npos,
              restored.ErrorText().find("Error:Unable to restore Volume:[secvol] from "
                                        "snap:[snapA] on file server:[sec].Error:["))
        << restored.ErrorText();
    EXPECT_EQ("changed later", DataFile());
}

// Three inputs are left out in turn: the password, the volume name and the item itself. Each must
// be refused before the array is asked for its relationships, hence the call count of 0 after all
// three.
TEST(SnapVaultWritable, EmptyInputsAskNothing) {
    BuildVaultWorld(1);
    hostsim::SnapItem item{hostsim::ItemData()};
    const bool snapVault = true;
    MountCall call(nullptr, 0, nullptr, 7);
    _NAArrayNameAndCreds noPassword = SecCreds();
    noPassword.sPassword.clear();
    EXPECT_FALSE(MakeSnapVaultSecVolumeWritable(call, &item, noPassword, "secvol", "snapA", "", 0,
                                                snapVault));
    EXPECT_FALSE(
        MakeSnapVaultSecVolumeWritable(call, &item, SecCreds(), "", "snapA", "", 0, snapVault));
    EXPECT_FALSE(MakeSnapVaultSecVolumeWritable(call, nullptr, SecCreds(), "secvol", "snapA", "", 0,
                                                snapVault));
    EXPECT_EQ(0, sim::CallCount("GetSecondarySnapVaultRelations"));
    EXPECT_EQ(0, item.ErrorCode());
    // One MountCall serves all three attempts, so this single check covers each of them.
    EXPECT_TRUE(call.reasonGiven.empty()) << "empty inputs give the item no reason";
}

} // namespace
