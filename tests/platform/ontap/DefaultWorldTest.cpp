// The run command's default world: every registered entry resolves and accepts its login.
#include "sim/DefaultWorld.h"
#include "ontap/ManageONTAPDFM.h"
#include "sim/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Copies the entries under the lock, so the tests can open connections while looping over them
// without holding it.
std::vector<sim::RegisteredArray> Registered() {
    sim::Lock lock(sim::WorldMutex());
    return sim::TheWorld().product.arrays;
}

bool Resolves(const std::string &name) {
    sim::Lock lock(sim::WorldMutex());
    return sim::TheWorld().machine.names.count(name) > 0;
}

TEST(DefaultWorld, EveryRegisteredEntryResolvesAndConnectsWithItsLogin) {
    sim::BuildDefaultWorld();
    const std::vector<sim::RegisteredArray> entries = Registered();
    // The count is fixed, so adding or removing an entry in the default world means changing it
    // here too.
    ASSERT_EQ(7u, entries.size());
    for (const sim::RegisteredArray &entry : entries) {
        SCOPED_TRACE(entry.name);
        EXPECT_TRUE(Resolves(entry.name));
        // Host flag 1 marks a management server, which is reached through getInstance. Other
        // entries are storage systems and go through ManageONTAP below.
        if (entry.hostFlags == 1) {
            eDFMType kind = DFM_TYPE_NONE;
            std::unique_ptr<ManageONTAPDFMBase> server(ManageONTAPDFMBase::getInstance(
                entry.name, entry.userName, entry.password, 1, kind));
            EXPECT_NE(nullptr, server);
            // For a management server, the entry's host option holds the number of its eDFMType,
            // so it must equal the kind the login reported.
            EXPECT_EQ(entry.hostOption, static_cast<int>(kind));
            continue;
        }
        ManageONTAP ontap(1);
        ontap.SetFileServerName(entry.name);
        ontap.SetVserver(entry.vserver);
        ontap.SetLogin(entry.userName);
        ontap.SetPassword(entry.password, false);
        EXPECT_EQ(1, ontap.OpenConnection()) << ontap.GetLastError();
        // Flag 4 must go with a cluster interface, and any other value here must not.
        EXPECT_EQ(entry.hostFlags == 4, ontap.IsClusterInterface());
    }
}

TEST(DefaultWorld, KnownSecretsHoldEveryRegisteredPassword) {
    // Each registered password has to be among the known secrets, so a new entry with a password
    // missing from that list fails here by name.
    sim::BuildDefaultWorld();
    const std::vector<std::string> secrets = sim::KnownSecrets();
    for (const sim::RegisteredArray &entry : Registered())
        EXPECT_NE(secrets.end(), std::find(secrets.begin(), secrets.end(), entry.password))
            << entry.name;
}

} // namespace
