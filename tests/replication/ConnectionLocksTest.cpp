// The per-connection locks of the replication workers.
#include "replication/ConnectionLocks.h"

#include "ReplicationWorld.h"
#include "replication/TransferRecords.h"
#include "sim/Counters.h"
#include "sim/Faults.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// One transfer of the source volume's SP_1_100 over its mirror to svmB.
_NAReplicationInfo MirrorTransfer(const std::string &source, const std::string &destination) {
    _NAReplicationInfo transfer;
    transfer.sSrcPath = "svmA:" + source;
    transfer.sDstPath = "svmB:" + destination;
    transfer.sSrcSnapName = "SP_1_100";
    transfer.sVersionGUID = repltest::SnapshotGuid("svmA", source, "SP_1_100");
    transfer.eRelationshipType = RELATIONSHIP_TYPE_MIRROR;
    return transfer;
}

TEST(ConnectionLocks, CallsOnOneConnectionAreSerialised) {
    ConnectionLocks locks;
    ManageONTAP shared;
    long counter = 0; // touched only under the connection's lock
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            auto guard = locks.Hold(&shared);
            ++counter;
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(40000, counter);
}

TEST(ConnectionLocks, AnotherConnectionDoesNotWait) {
    ConnectionLocks locks;
    ManageONTAP first, second;
    auto held = locks.Hold(&first);
    bool used = false;
    std::thread other([&] {
        auto guard = locks.Hold(&second);
        used = true;
    });
    other.join(); // would never return if one lock served every connection
    EXPECT_TRUE(used);
}

// Two workers whose destinations the cache resolves to one file server share its connection
// object. Every transfer fails and each failure's error is read back, so each worker reads the
// connection's last error again and again while the other makes calls on it: without the
// connection's lock the ThreadSanitizer build reports the race, and an error could be told to
// the wrong transfer.
TEST(ConnectionLocks, TwoWorkersOnOneConnectionTakeTurns) {
    repltest::BuildReplWorld();
    sim::FailEvery("StartSVSMUpdate", 13, "update refused");
    // Each destination volume fails with its own text: an error read off the connection
    // between another worker's call and its own read would name the other volume.
    sim::FailEvery("GetSnapShotListCMODE", 13, "listing of vol1_dst refused", "/svmB/vol1_dst");
    sim::FailEvery("GetSnapShotListCMODE", 13, "listing of vol2_dst refused", "/svmB/vol2_dst");
    hostsim::OSUtil util(61);
    NAConnectionObjectCache cache(61, &util, nullptr);
    ConnectionLocks locks;
    _ThreadCommonArgs common;
    common.llJobId = 61;
    common.pConnCache = &cache;
    common.pConnectionLocks = &locks;
    _ThreadArgs first, second;
    for (_ThreadArgs *args : {&first, &second}) {
        args->pCommonArgs = &common;
        args->stArrayMap.stDstArrayCreds.sArrayName = "svmB";
    }
    constexpr int kTransfers = 120;
    first.stArrayMap.vLevels = {
        std::vector<_NAReplicationInfo>(kTransfers, MirrorTransfer("vol1", "vol1_dst"))};
    second.stArrayMap.vLevels = {
        std::vector<_NAReplicationInfo>(kTransfers, MirrorTransfer("vol2", "vol2_dst"))};
    std::thread a([&] { ReplicateSnapshots(&first); });
    std::thread b([&] { ReplicateSnapshots(&second); });
    a.join();
    b.join();
    for (const _ThreadArgs *args : {&first, &second})
        for (const _NAReplicationInfo &transfer : args->stArrayMap.vLevels.at(0)) {
            EXPECT_EQ(TRANSFER_FAILED, transfer.iState) << transfer.sDstPath;
            const std::string volume = transfer.sDstPath.substr(transfer.sDstPath.find(':') + 1);
            EXPECT_NE(std::string::npos,
                      transfer.sError.find("on volume [" + transfer.sDstPath +
                                           "] could not be verified: listing of " + volume +
                                           " refused"))
                << transfer.sError;
        }
    sim::Lock lock(sim::WorldMutex());
    EXPECT_EQ(1, sim::TheWorld().counters.createdOntap); // one connection served both
}

} // namespace
