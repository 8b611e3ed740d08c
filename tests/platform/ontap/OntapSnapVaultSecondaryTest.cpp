// A 7-mode SnapVault secondary made writable: its vault relationships listed and deleted, and
// the in-place restore that such a relationship blocks.
#include "OntapTestWorld.h"

#include "sim/Builder.h"
#include "sim/Find.h"
#include "sim/World.h"

#include <gtest/gtest.h>

namespace {

using ontaptest::Aim;
using ontaptest::AimAt;

// f7 volume vault (snapshot s1 holding "/a" = "old"; "/a" then "new") is the destination of
// one vault from f7:/vol/src/qa and of one mirror from f7 src.
void BuildVault() {
    // File and Snapshot act on the volume named last, in call order: s1 is taken between the two
    // writes, so it keeps "old" while the live file moves on to "new".
    sim::Builder builder;
    builder.Filer("f7")
        .Login("root", "f7-pass-1")
        .Volume("src")
        .Volume("vault")
        .File("/a", "old")
        .Snapshot("s1")
        .File("/a", "new");
    // The first argument sets the kind of relationship: 1 makes the vault, 3 the mirror.
    builder.Relationship(1, sim::Endpoint{"f7", "src", "qa"}, sim::Endpoint{"f7", "vault", "qa"});
    builder.Relationship(3, sim::Endpoint{"f7", "src", ""}, sim::Endpoint{"f7", "vault", ""});
}

// Returns a copy read under the world lock. Both lookups are dereferenced unchecked, so BuildVault
// must have run first.
std::string FileA() {
    sim::Lock lock(sim::WorldMutex());
    return sim::FindVolume(*sim::FindSystem(sim::TheWorld(), "f7"), "vault")->files["/a"];
}

TEST(OntapSnapVaultSecondary, VaultsAreListedDeletedAndThenTheRestoreIsAllowed) {
    BuildVault();
    ManageONTAP filer;
    AimAt(filer, Aim{"f7", "", "", "root", "f7-pass-1"});
    EXPECT_EQ(0, filer.InPlaceVolumeRestoreFromSnap2("vault", "s1", false, 0, true));
    EXPECT_EQ(MO_ERR_INVALID_ARGUMENT, filer.GetLastError()) << "a vault still writes into it";
    std::vector<SnapVaultInfo> vaults;
    ASSERT_TRUE(filer.GetSecondarySnapVaultRelations(vaults, "vault"));
    ASSERT_EQ(1u, vaults.size()) << "mirrors are not SnapVault relationships";
    EXPECT_EQ("f7:/vol/src/qa", vaults[0].sAttr1);
    EXPECT_EQ("f7:/vol/vault/qa", vaults[0].sDstPath);
    EXPECT_EQ(1, filer.DeleteSecondarySnapVaultRelation(vaults[0]));
    // The caller's struct still describes the deleted relationship, so a second delete with it
    // fails as not found.
    EXPECT_EQ(0, filer.DeleteSecondarySnapVaultRelation(vaults[0]));
    EXPECT_EQ(MO_ERR_NOT_FOUND, filer.GetLastError());
    // With the vault gone, the missing snapshot is what stops the restore, and the live file stays
    // as it was.
    EXPECT_EQ(0, filer.InPlaceVolumeRestoreFromSnap2("vault", "s2", false, 0, true));
    EXPECT_EQ(MO_ERR_NOT_FOUND, filer.GetLastError());
    EXPECT_EQ("new", FileA());
    // The mirror into this volume was never removed, so a mirror does not block the restore as a
    // vault does.
    EXPECT_EQ(1, filer.InPlaceVolumeRestoreFromSnap2("vault", "s1", false, 0, true));
    EXPECT_EQ("old", FileA());
    std::vector<SnapVaultInfo> none;
    EXPECT_FALSE(filer.GetSecondarySnapVaultRelations(none, "novol"));
    EXPECT_EQ(MO_ERR_NO_VOLUME, filer.GetLastError());
}

TEST(OntapSnapVaultSecondary, ClusterArraysHaveNoSnapVaultSecondaries) {
    ontaptest::BuildTestWorld();
    ManageONTAP cluster;
    AimAt(cluster, Aim{"svm1", "", "svm1", "vsadmin", "svm1-pass-1"});
    std::vector<SnapVaultInfo> vaults;
    // svm1 has no volA either, yet the error is about support and not about a missing volume.
    EXPECT_FALSE(cluster.GetSecondarySnapVaultRelations(vaults, "volA"));
    EXPECT_EQ(MO_ERR_NOT_SUPPORTED, cluster.GetLastError());
}

} // namespace
