/*
 * Turns a LUN's serial number into the identifiers the location tests pass in, and reads serials
 * and call counts back from the simulated world. SerialHex does the encoding, LunUuidOf and WwidOf
 * put fixed text around its digits, and VmwareIdentifier embeds the LUN UUID. Linking this code in
 * also registers a listener that empties the target identifier cache before each test.
 */
#include "location_test_support.h"

#include "identify/TargetIdCache.h"
#include "sim/Find.h"
#include "sim/World.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// The target-identifier cache outlives a test's world: every test of this executable starts
// with it empty, so that no test finds arrays of another test's world in it.
class TargetIdentifierCacheReset : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override { ResetTargetIdentifierCache(); }
};

// Runs during static initialisation, before the tests start. GoogleTest takes ownership of the
// appended listener, so nothing here deletes it.
const bool kCacheResetRegistered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new TargetIdentifierCacheReset());
    return true;
}();

} // namespace

namespace locationtest {

std::string SerialHex(const std::string &serial) {
    std::string hex;
    // unsigned char keeps bytes from 0x80 up from being sign-extended to more than two digits. The
    // letter w becomes "77".
    for (unsigned char c : serial) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", c);
        hex += pair;
    }
    return hex;
}

std::string LunUuidOf(const std::string &serial) {
    return "0200000000600a0980" + SerialHex(serial) + "4c554e204320";
}

std::string WwidOf(const std::string &serial) {
    // The 9-character prefix and the 24 digits of a 12-character serial make 33 characters.
    return "3600a0980" + SerialHex(serial);
}

std::string VmwareIdentifier(const std::string &serial, const std::string &target,
                             const std::string &type) {
    return "{lunuuid:" + LunUuidOf(serial) + ",targetidentifier:" + target + ",type:" + type +
           ",targethostname:10.9.9.9,qmktype:vmware,vendor:netapp}";
}

std::string SerialOf(const std::string &system, const std::string &lunPath) {
    sim::Lock lock(sim::WorldMutex());
    sim::Vserver *unit = sim::FindSystem(sim::TheWorld(), system);
    sim::Lun *lun = unit ? sim::FindLun(*unit, lunPath) : nullptr;
    // Throwing makes a mistyped name fail at once, not later through an identifier without a
    // serial.
    if (!lun)
        throw std::logic_error("no LUN " + lunPath + " on " + system);
    return lun->serial;
}

int Calls(const std::string &method, const std::string &system) {
    return sim::CallCount(method, system);
}

int CountItemLogsContaining(const hostsim::SnapItem &item, const std::string &part) {
    return kdtest::CountContaining(item.Logs(), part);
}

} // namespace locationtest
