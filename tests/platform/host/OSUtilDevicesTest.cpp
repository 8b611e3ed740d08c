// The utility object's initiators and devices, answered from the machine and ESX hosts.
#include "host/LogWriter.h"
#include "hostsim/LogWriter.h"
#include "hostsim/OSUtil.h"
#include "kd/EvDebug.h"
#include "sim/Builder.h"
#include "sim/World.h"

#include <gtest/gtest.h>

namespace {

using sim::InitiatorProtocol;
typedef std::vector<std::string> Names;

class OSUtilDevices : public ::testing::Test {
  protected:
    // The sizes go in as buffer capacities and come back as whatever the call wrote to them. The
    // names and flags are filled in only after an answer, so a refused call leaves them empty.
    struct Reply {
        bool answered = false;
        std::string names;
        std::vector<int> flags;
        std::int16_t namesSize = 0;
        std::int16_t flagsSize = 0;
        std::int16_t count = 0;
    };

    // Runs one of the two list calls with buffers of exactly the stated sizes. A size of zero
    // still gets one byte, so that data() points at real storage. The fills of 'x' and 9 differ
    // from a NUL and from the flags 0 and 1, so an entry the call failed to write shows up in the
    // comparison.
    Reply Ask(const std::string &host, std::int16_t namesSize, std::int16_t flagsSize,
              bool allEsx = false) {
        std::vector<char> names(namesSize > 0 ? namesSize : 1, 'x');
        std::vector<char> flags(flagsSize > 0 ? flagsSize : 1, 9);
        Reply reply;
        reply.namesSize = namesSize;
        reply.flagsSize = flagsSize;
        reply.answered =
            allEsx ? util.detectAllESXHBAlist(host.c_str(), "", names.data(), &reply.namesSize,
                                              flags.data(), &reply.flagsSize, &reply.count)
                   : util.detectHBAlist(host.c_str(), "", names.data(), &reply.namesSize,
                                        flags.data(), &reply.flagsSize, &reply.count);
        // After a refusal the names buffer may still hold nothing but 'x' with no NUL, so turning
        // it into a string is done only on success.
        if (reply.answered) {
            reply.names = names.data();
            for (int i = 0; i < reply.count; ++i)
                reply.flags.push_back(flags[i]);
        }
        return reply;
    }

    hostsim::OSUtil util{5};
};

TEST_F(OSUtilDevices, InitiatorsComeWithOneFlagEachOrTheSizesTheyNeed) {
    sim::AddHostInitiator(sim::TheWorld(), "iqn.h:1", InitiatorProtocol::Iscsi);
    sim::AddHostInitiator(sim::TheWorld(), "wwpn-2", InitiatorProtocol::Fc);
    // "iqn.h:1" has 7 characters, the comma 1 and "wwpn-2" 6, which makes 14, and the NUL brings
    // the names size to 15. The flags need one entry per initiator: 1 for iSCSI, 0 for FC.
    const Reply fits = Ask("client1", 15, 2);
    ASSERT_TRUE(fits.answered) << "14 characters and the NUL";
    EXPECT_EQ("iqn.h:1,wwpn-2", fits.names);
    EXPECT_EQ((std::vector<int>{1, 0}), fits.flags);
    EXPECT_EQ(2, fits.count);

    // One byte too few for the names refuses the whole call, and both needed sizes come back even
    // though the flags would have fitted. The second case swaps the roles: 100 bytes shrink to the
    // needed 15 while the flags size grows from 1 to 2.
    const Reply namesShort = Ask("client1", 14, 2);
    EXPECT_FALSE(namesShort.answered);
    EXPECT_EQ(15, namesShort.namesSize);
    EXPECT_EQ(2, namesShort.flagsSize);
    const Reply flagsShort = Ask("client1", 100, 1);
    EXPECT_FALSE(flagsShort.answered);
    EXPECT_EQ(15, flagsShort.namesSize);
    EXPECT_EQ(2, flagsShort.flagsSize);
}

TEST_F(OSUtilDevices, NoInitiatorsIsANamesSizeOfZero) {
    const Reply none = Ask("client1", 100, 10);
    EXPECT_FALSE(none.answered);
    EXPECT_EQ(0, none.namesSize);
    // An initiator is added after the failure is queued, so the zero size below can't come from an
    // empty machine. It shows that a failed call and a machine without initiators look the same to
    // the caller.
    util.Script().Push(hostsim::Op::detectHBAlist, hostsim::Answer::Fail());
    sim::AddHostInitiator(sim::TheWorld(), "iqn.h:1", InitiatorProtocol::Iscsi);
    EXPECT_EQ(0, Ask("client1", 100, 10).namesSize) << "a failure";
}

TEST_F(OSUtilDevices, EsxHostAnswersItsOwnInitiatorsNotTheMachines) {
    sim::AddHostInitiator(sim::TheWorld(), "iqn.h:machine", InitiatorProtocol::Iscsi);
    // The adapters are added in the order FC, iSCSI, FC so that both a filter by protocol and the
    // kept order can be seen in the answers.
    sim::AddEsxInitiator(sim::TheWorld(), "esx1", "wwpn-e1", InitiatorProtocol::Fc);
    sim::AddEsxInitiator(sim::TheWorld(), "esx1", "iqn.esx1", InitiatorProtocol::Iscsi);
    sim::AddEsxInitiator(sim::TheWorld(), "esx1", "wwpn-e2", InitiatorProtocol::Fc);
    // The host is spelled ESX1 here but its adapters were registered under esx1, so finding them
    // depends on a match that ignores case.
    const std::string esx1 = "{vcname:vc,esxname:ESX1,vmkernel:10.0.0.1|}";

    char names[64] = {0};
    std::int16_t size = sizeof names;
    // Starts as the opposite of the expected result, which proves that the call wrote it. This
    // call has one flag for the whole list, so it can name initiators of one protocol only, and
    // iqn.esx1 is left out.
    bool isIscsi = true;
    ASSERT_TRUE(util.detectESXHBAlist(esx1.c_str(), "", names, &size, &isIscsi));
    EXPECT_STREQ("wwpn-e1,wwpn-e2", names) << "the protocol of the first adapter";
    EXPECT_FALSE(isIscsi);

    // With a flag for each initiator the list can mix protocols, so all three come back in the
    // order they were added.
    const Reply all = Ask(esx1, 64, 10, true);
    ASSERT_TRUE(all.answered);
    EXPECT_EQ("wwpn-e1,iqn.esx1,wwpn-e2", all.names);
    EXPECT_EQ((std::vector<int>{0, 1, 0}), all.flags);

    EXPECT_FALSE(Ask(esx1, 64, 10).answered) << "the machine's form";
    EXPECT_FALSE(Ask("{vcname:vc,esxname:esx9}", 64, 10, true).answered);
    // The size is both input and output, so it has to be set again before the buffer is reused.
    size = sizeof names;
    EXPECT_FALSE(util.detectESXHBAlist("client1", "", names, &size, &isIscsi));
}

TEST_F(OSUtilDevices, DevicesAreTheMachinesMultipathNamesOfTheVendor) {
    sim::AddHostInitiator(sim::TheWorld(), "iqn.h:1", InitiatorProtocol::Iscsi);
    sim::Builder()
        .Cluster("c1")
        .Vserver("svm1")
        .Igroup("ig", "iscsi", "linux", {"iqn.h:1"})
        .Volume("vol1")
        .Lun("lun1")
        .Map("ig", 0);
    {
        sim::Lock lock(sim::WorldMutex());
        // Two paths for one LUN would give two entries if the paths were listed themselves; the
        // single name expected below shows that they are folded together.
        sim::TheWorld().hostDevices.pathsPerLun = 2;
    }
    sim::AddForeignDisk(sim::TheWorld(), "/dev/sda", "ATA", "Disk", "S1");
    const char *none[] = {nullptr};
    // The mapped LUN is not listed until the bus of the machine itself is rescanned. A rescan
    // naming an ESX host must not make it appear.
    util.refreshBus("{vcname:vc,esxname:esx1}", none, none);
    Names listed;
    ASSERT_TRUE(util.getDeviceNames("client1", "NetApp", listed));
    EXPECT_TRUE(listed.empty()) << "an ESX host's rescan leaves the machine alone";

    util.refreshBus("client1", none, none);
    // The vendor is given in lower case here and as "NetApp" elsewhere, and both find the same
    // device.
    ASSERT_TRUE(util.getDeviceNames("client1", "netapp", listed));
    ASSERT_EQ(1u, listed.size()) << "two paths, one multipath name";
    char buffer[128];
    ASSERT_EQ(0, util.getDeviceList("client1", "NetApp", '|', sizeof buffer, buffer));
    EXPECT_EQ(listed[0], buffer);
    // The return value is 0 when the list fits and otherwise the size needed, NUL included. Ten
    // bytes are too few for the multipath name.
    EXPECT_EQ(static_cast<std::int16_t>(listed[0].size() + 1),
              util.getDeviceList("client1", "NetApp", '|', 10, buffer));
    // The vector still holds the multipath name at this point, so finding just /dev/sda shows that
    // its content is replaced, not added to.
    ASSERT_TRUE(util.getDeviceNames("client1", "ATA", listed));
    EXPECT_EQ((Names{"/dev/sda"}), listed);
    ASSERT_TRUE(util.getDeviceNames("{vcname:vc,esxname:esx1}", "NetApp", listed));
    EXPECT_TRUE(listed.empty());
}

TEST(HostLogWriter, WritesLinesUpToItsLevel) {
    ASSERT_NE(nullptr, HostLogWriter());
    HostLogWriter()->WriteLog(0, "count[%d]", 3);
    HostLogWriter()->WriteLog(1, "detail");
    // Level -1 shuts out even lines of level 0. The level outlives the writer calls, so it is put
    // back to 0 before the test ends.
    hostsim::SetLogWriterLevel(-1);
    EXPECT_EQ(-1, HostLogWriter()->GetLogLevel());
    HostLogWriter()->WriteLog(0, "silenced");
    hostsim::SetLogWriterLevel(0);
    // Captured lines may come from other sources too, so they are picked by tag. Of the three
    // written, "detail" is above the level and "silenced" came while logging was shut off.
    Names texts;
    for (const kdlog::Line &line : kdlog::Captured())
        if (line.tag == hostsim::kLogWriterTag)
            texts.push_back(line.text);
    EXPECT_EQ((Names{"count[3]"}), texts);
}

} // namespace
