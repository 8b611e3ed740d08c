// GetInterfaceType, GetLunsInfo, the relationship lists of both modes and
// VolumeMountUnmountOp.
#include "ontap/ManageONTAP.h"
#include "sim/Builder.h"

#include <gtest/gtest.h>

namespace {

// Builds a small world of its own with one system of each mode: cluster rc1 with vserver rsvm, and
// filer rf7. Each test aims its own connections, because most of the calls answer differently by
// mode or exist in only one of them.
class OntapReport : public ::testing::Test {
  protected:
    // The first argument of Relationship sets its type, and 1 is reported as a vault below. The
    // third part of an end is a qtree and may be empty. Volume v7b is named only as a destination
    // and is never made, so listing a relationship does not need its destination volume to exist.
    void SetUp() override {
        sim::Builder builder;
        builder.Cluster("rc1")
            .Address("10.9.0.1")
            .Login("admin", "rc1-pass")
            .Aggregate("aggr1")
            .Vserver("rsvm")
            .Login("vsadmin", "rsvm-pass")
            .Lif("rsvm-nfs", "10.9.1.1", sim::Role::Nfs)
            .Volume("v1", "aggr1")
            .Lun("l1")
            .Lun("l2")
            .Volume("v2", "aggr1")
            .Relationship(3, {"rsvm", "v1", ""}, {"rsvm", "v2", ""});
        builder.Filer("rf7")
            .Address("10.9.2.1")
            .Login("root", "rf7-pass")
            .Aggregate("aggr0")
            .Volume("v7")
            .Relationship(1, {"rf7", "v7", ""}, {"rf7", "v7b", "q1"});
    }
    static void Aim(ManageONTAP &ontap, const std::string &name, const std::string &login,
                    const std::string &password) {
        ontap.SetFileServerName(name);
        ontap.SetLogin(login);
        ontap.SetPassword(password, false);
    }
};

TEST_F(OntapReport, InterfaceTypeOfEachKindOfConnection) {
    const struct {
        const char *name, *login, *password;
        MOInterfaceType type;
    } cases[] = {{"rsvm", "vsadmin", "rsvm-pass", MO_INTERFACE_VSERVER},
                 {"rc1", "admin", "rc1-pass", MO_INTERFACE_CLUSTER},
                 {"rf7", "root", "rf7-pass", MO_INTERFACE_FILER}};
    for (const auto &c : cases) {
        ManageONTAP ontap;
        Aim(ontap, c.name, c.login, c.password);
        // Starts as unknown, so a call that succeeds without setting the type fails the
        // comparison.
        MOInterfaceType type = MO_INTERFACE_UNKNOWN;
        ASSERT_EQ(1, ontap.GetInterfaceType(type)) << c.name;
        EXPECT_EQ(c.type, type) << c.name;
    }
}

TEST_F(OntapReport, LunsByPathByVolumeAndMissing) {
    ManageONTAP ontap;
    Aim(ontap, "rsvm", "vsadmin", "rsvm-pass");
    std::vector<LunInfo_t> luns;
    ASSERT_EQ(1, ontap.GetLunsInfo(luns, "", "v1"));
    ASSERT_EQ(2u, luns.size());
    EXPECT_EQ("/vol/v1/l2", luns[1].sPath);
    EXPECT_TRUE(luns[1].bOnline);
    // A path selects one LUN, and the result replaces the two records of the call before.
    ASSERT_EQ(1, ontap.GetLunsInfo(luns, "/vol/v1/l1", ""));
    ASSERT_EQ(1u, luns.size());
    EXPECT_EQ(12u, luns[0].sText1.size()); // the serial number
    EXPECT_EQ(0, ontap.GetLunsInfo(luns, "/vol/v1/none", ""));
    EXPECT_EQ(MO_ERR_NOT_FOUND, ontap.GetLastError());
    EXPECT_EQ(1u, luns.size()); // left alone on failure
    // The error tells what was missing: MO_ERR_NO_VOLUME for an unknown volume, MO_ERR_NOT_FOUND
    // for an unknown LUN path.
    EXPECT_EQ(0, ontap.GetLunsInfo(luns, "", "nosuch"));
    EXPECT_EQ(MO_ERR_NO_VOLUME, ontap.GetLastError());
}

TEST_F(OntapReport, RelationshipPathsOfBothModes) {
    ManageONTAP cluster;
    Aim(cluster, "rsvm", "vsadmin", "rsvm-pass");
    std::vector<SVSMRelationshipInfo> listed;
    ASSERT_EQ(1, cluster.GetVaultMirrorRelationsInfoCMODE(listed));
    ASSERT_EQ(1u, listed.size());
    // The two ends of one record are written differently: vserver:volume for the source,
    // /vserver/volume for the destination. Code that reads them cannot use one pattern for both.
    EXPECT_EQ("rsvm:v1", listed[0].sSrcPath);
    EXPECT_EQ("/rsvm/v2", listed[0].sDstPath);
    EXPECT_EQ(0, cluster.GetVaultMirrorRelationsInfo(listed, ""));
    EXPECT_EQ(MO_ERR_NOT_SUPPORTED, cluster.GetLastError());

    ManageONTAP filer;
    Aim(filer, "rf7", "root", "rf7-pass");
    ASSERT_EQ(1, filer.GetVaultMirrorRelationsInfo(listed, ""));
    ASSERT_EQ(1u, listed.size());
    // A filer's paths take the form /vol/volume, followed by the qtree if there is one. The source
    // has none and is therefore plain /vol/v7.
    EXPECT_EQ("/vol/v7b/q1", listed[0].sDstPath);
    EXPECT_EQ(RELATIONSHIP_TYPE_VAULT, listed[0].eRelationshipType);
    // The list already holds the one expected record, so without clearing it a call that wrote
    // nothing would pass.
    listed.clear();
    ASSERT_EQ(1, filer.GetVaultMirrorRelationsInfo(listed, "/vol/v7")); // by source volume
    ASSERT_EQ(1u, listed.size());
    EXPECT_EQ("/vol/v7", listed[0].sSrcPath);
    // A filter without a match is an error here, not an empty list.
    EXPECT_EQ(0, filer.GetVaultMirrorRelationsInfo(listed, "/vol/other"));
    EXPECT_EQ(MO_ERR_NO_VOLUME, filer.GetLastError());
}

TEST_F(OntapReport, UnmountClearsTheJunctionPath) {
    ManageONTAP ontap;
    Aim(ontap, "rsvm", "vsadmin", "rsvm-pass");
    // false asks for the unmount. The volume itself stays and is still listed, with an empty
    // junction path.
    ASSERT_EQ(1, ontap.VolumeMountUnmountOp("v2", false));
    std::vector<VolumeInfo_t> volumes;
    ASSERT_EQ(1, ontap.GetVolumeList(volumes, "v2", {}));
    // at() throws on an empty list, so a missing volume fails the test instead of reading past the
    // end.
    EXPECT_EQ("", volumes.at(0).sJunctionPath);
    EXPECT_EQ(0, ontap.VolumeMountUnmountOp("nosuch", false));
    EXPECT_EQ(MO_ERR_NO_VOLUME, ontap.GetLastError());
}

} // namespace
