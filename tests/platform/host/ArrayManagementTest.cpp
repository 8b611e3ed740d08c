/*
 * Checks the simulated host's registry of storage arrays. Entries go into the shared world through
 * RegisterArray and are read back through OSUtil, by name, alias, control host id or association,
 * as one line of key:value pairs in braces. The tests take that text apart again the way a reader
 * would, which shows that escaping and field order keep each value recoverable. Configuration
 * values set for an array are kept with its entry in the world. Since the world is shared, each
 * test starts by resetting it.
 */
#include "hostsim/ArrayManagement.h"
#include "host/TextEscape.h"
#include "hostsim/OSUtil.h"
#include "sim/World.h"

#include <gtest/gtest.h>
#include <random>

namespace {

class ArrayManagementTest : public ::testing::Test {
  protected:
    void SetUp() override { sim::ResetWorld(); }

    // A value of an array-info string as a reader finds it: the key's first occurrence, up
    // to the next ',' (the password up to ",engineName:"), else the next '}'; unescaped.
    static std::string ValueOf(const std::string &text, const std::string &key,
                               const std::string &end = ",") {
        const std::size_t start = text.find(key);
        if (start == std::string::npos)
            return "(absent)";
        const std::size_t from = start + key.size();
        // The search starts one past the key's first character. That skips the comma that opens a
        // key such as ",arrayId:", yet still finds the one directly behind the key when the value
        // is empty, as in "vServer:,".
        std::size_t stop = text.find(end, start + 1);
        // No further separator means this is the last value, which the closing brace ends.
        if (stop == std::string::npos)
            stop = text.find('}', start + 1);
        return deformatString(text.substr(from, stop - from));
    }

    // Turns a failed lookup into a text that no array info string equals, so that callers can
    // compare results directly.
    static std::string Read(hostsim::OSUtil &util, const std::string &name) {
        char buffer[4096];
        std::int16_t size = sizeof buffer;
        return util.getArrayInfoByName(name.c_str(), buffer, &size) == 0 ? buffer : "(failed)";
    }

    hostsim::OSUtil util;
};

TEST_F(ArrayManagementTest, EveryValueSurvivesTheArrayInfoString) {
    // The fixed seed makes a failing round come back on the next run.
    std::mt19937 random(7);
    // Holds characters that need escaping, the separators, and the letters of real keys, so that
    // random passwords come close to the text's own structure.
    const std::string awkward = "\\\"/\b\t\n\f\r:{}hostid:vServer:,engineName";
    std::uniform_int_distribution<std::size_t> pick(0, awkward.size() - 1);
    std::uniform_int_distribution<int> length(1, 24);
    for (int round = 0; round < 200; ++round) {
        std::string password;
        for (int i = length(random); i > 0; --i)
            password += awkward[pick(random)];
        if (password.find(",engineName:") != std::string::npos)
            continue; // the one text a password cannot hold
        sim::ResetWorld();
        sim::RegisteredArray entry;
        entry.name = "svm" + std::to_string(round);
        entry.userName = "vs\\admin\t\"x\"";
        entry.password = password;
        entry.controlHostId = 100 + round;
        entry.vserver = "svm/" + std::to_string(round);
        entry.hostFlags = 4;
        entry.hostOption = 2;
        entry.uniqueId = "uuid\n" + std::to_string(round);
        hostsim::RegisterArray(entry);

        const std::string text = Read(util, entry.name);
        SCOPED_TRACE(round);
        EXPECT_EQ(entry.name, ValueOf(text, ",arrayId:"));
        EXPECT_EQ(entry.userName, ValueOf(text, ",hostUserName:"));
        // A password may contain commas, so only the key that follows it can mark its end.
        EXPECT_EQ(entry.password, ValueOf(text, ",hostPassword:", ",engineName:"));
        // A password may happen to contain "hostid:", but the real field stands earlier in the
        // text and is found first.
        EXPECT_EQ(std::to_string(entry.controlHostId), ValueOf(text, "hostid:"));
        EXPECT_EQ(entry.vserver, ValueOf(text, "vServer:"));
        EXPECT_EQ("4", ValueOf(text, "hostFlags:"));
        EXPECT_EQ("2", ValueOf(text, "hostOption:"));
        EXPECT_EQ(entry.uniqueId, ValueOf(text, "uniqueId:"));
    }
}

TEST_F(ArrayManagementTest, ArrayInfoStringPutsFreeTextLast) {
    sim::RegisteredArray entry;
    entry.name = "filer/1";
    entry.userName = "a\"b";
    entry.password = "p\\w,}\t";
    entry.controlHostId = 12;
    entry.uniqueId = "u1";
    // The fields written by the host come first, and name, user and password follow. A backslash
    // is doubled, a slash and a quote get one in front, and a tab becomes \t. The comma and brace
    // in the password stay as they are, so a reader cannot stop at the first of them.
    EXPECT_EQ("{hostid:12,vServer:,hostFlags:0,hostOption:0,uniqueId:u1,arrayId:filer\\/1,"
              "hostUserName:a\\\"b,hostPassword:p\\\\w,}\\t,engineName:NetApp}",
              hostsim::ArrayInfoString(entry));
}

TEST_F(ArrayManagementTest, LookUpsByNameAliasAndId) {
    sim::RegisteredArray cluster;
    cluster.name = "cluster1";
    cluster.controlHostId = 5;
    cluster.aliases = {"cluster1-mgmt", "10.0.0.5"};
    sim::RegisteredArray vserver;
    vserver.name = "svm1";
    vserver.controlHostId = 6;
    // Points at the control host id of cluster1, which is how the lookup from 6 below arrives at
    // the cluster.
    vserver.associatedClusterId = 5;
    vserver.engineName = "Other";
    hostsim::RegisterArray(cluster);
    hostsim::RegisterArray(vserver);

    const std::string clusterText = hostsim::ArrayInfoString(cluster);
    EXPECT_EQ(clusterText, Read(util, "CLUSTER1-mgmt"));
    EXPECT_EQ(clusterText, Read(util, "10.0.0.5"));
    // The beginning of a name is not enough; a name or alias has to match in full, apart from
    // case.
    EXPECT_EQ("(failed)", Read(util, "cluster"));

    char buffer[1024];
    std::int16_t size = sizeof buffer;
    ASSERT_EQ(0, util.getAssociatedArrayInfo(6, hostsim::kAssociatedClusterFlags, buffer, &size));
    EXPECT_EQ(clusterText, buffer);
    size = sizeof buffer;
    // Without the flags the association is not followed, and the cluster itself has none to
    // follow. Id 0 finds no array either.
    EXPECT_LT(util.getAssociatedArrayInfo(6, 0, buffer, &size), 0);
    EXPECT_LT(util.getAssociatedArrayInfo(5, hostsim::kAssociatedClusterFlags, buffer, &size), 0);
    EXPECT_LT(util.getArrayInfoByControlHostId(0, buffer, &size), 0);

    // The list is filtered by engine name, ignoring case. svm1 has the engine "Other", so one name
    // remains and no separator is written.
    ASSERT_EQ(0, util.getArrayList("netapp", '|', sizeof buffer, buffer));
    EXPECT_STREQ("cluster1", buffer);
}

TEST_F(ArrayManagementTest, FilerConfigIsStoredInTheWorld) {
    sim::RegisteredArray entry;
    entry.name = "cluster2";
    entry.controlHostId = 9;
    hostsim::RegisterArray(entry);
    int value = -1;
    // A key that was never set is reported as a failure, not as zero.
    EXPECT_NE(0, util.getFilerConfig(9, 0, "SMCONFIG_IS_MCC_PARTNER_ACTIVE_KEY", &value));
    EXPECT_EQ(0, util.setFilerConfig(9, 0, "SMCONFIG_IS_MCC_PARTNER_ACTIVE_KEY", 1, 10));
    EXPECT_EQ(0, util.getFilerConfig(9, 0, "SMCONFIG_IS_MCC_PARTNER_ACTIVE_KEY", &value));
    EXPECT_EQ(1, value);
    // No array is registered under id 10, so there is nowhere to store the value.
    EXPECT_NE(0, util.setFilerConfig(10, 0, "SMCONFIG_IS_MCC_PARTNER_ACTIVE_KEY", 1, 10));
    // Taken only now, for the direct look into the world, after the calls through util are done.
    sim::Lock lock(sim::WorldMutex());
    EXPECT_EQ(1,
              sim::TheWorld().product.arrays[0].filerConfig["SMCONFIG_IS_MCC_PARTNER_ACTIVE_KEY"]);
}

} // namespace
