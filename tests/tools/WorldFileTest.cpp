#include "WorldFile.h"

#include "sim/DefaultWorld.h"
#include "sim/HostDevices.h"
#include "sim/World.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#ifndef KDSO_EXAMPLE_WORLD
#error "KDSO_EXAMPLE_WORLD must name examples/world.json"
#endif

namespace {

// The shape of the world: arrays, vservers, volumes, LUNs, mappings, shares, registrations.
std::string Shape() {
    sim::Lock lock(sim::WorldMutex());
    const sim::World &world = sim::TheWorld();
    std::ostringstream out;
    for (const sim::Array &array : world.arrays) {
        out << array.name << "{";
        for (const sim::Vserver &vserver : array.vservers) {
            out << vserver.name << "[" << vserver.interfaces.size() << " lifs "
                << vserver.igroups.size() << " igroups";
            for (const sim::Volume &volume : vserver.volumes)
                out << " " << volume.name << ":" << volume.luns.size() << "/"
                    << volume.snapshots.size();
            out << " " << vserver.shares.size() << " shares]";
        }
        out << "}";
    }
    for (const sim::ManagementServer &server : world.servers)
        out << server.name << "(" << server.datasets.size() << " datasets)";
    for (const sim::HostInitiator &initiator : world.hostDevices.initiators)
        out << " initiator " << initiator.name;
    for (const sim::RegisteredArray &entry : world.product.arrays)
        out << " #" << entry.controlHostId << "=" << entry.name;
    for (const sim::NasSource &source : world.machine.nasSources)
        out << (source.kind == sim::NasSource::Kind::Nfs ? " nfs " : " cifs ") << source.server
            << ":" << source.path;
    return out.str();
}

} // namespace

TEST(WorldFile, ExampleDescribesTheDefaultWorld) {
    sim::BuildDefaultWorld();
    const std::string expected = Shape();
    sim::ResetWorld();

    std::string error;
    ASSERT_TRUE(LoadWorldFile(KDSO_EXAMPLE_WORLD, error)) << error;
    EXPECT_EQ(expected, Shape());
}

TEST(WorldFile, MistakesAreNamedWithTheirPlace) {
    struct Case {
        const char *document;
        const char *message;
    };
    const Case cases[] = {
        {"[1, 2]", "not a JSON object"},
        {"{\"arrays\": [ {\"cluster\": \"c1\",", "not a JSON object"},
        {"{\"arays\": []}", "unknown key [arays]"},
        {"{\"arrays\": {}}", "arrays: expected a list"},
        {"{\"arrays\": [7]}", "arrays[0]: expected an object"},
        {"{\"arrays\": [{\"login\": \"x\"}]}", "arrays[0].cluster: give exactly one"},
        {"{\"arrays\": [{\"cluster\": \"c\", \"filer\": \"f\"}]}", "give exactly one"},
        {"{\"arrays\": [{\"cluster\": \"\"}]}", "arrays[0].cluster: must not be empty"},
        {"{\"arrays\": [{\"cluster\": \"c\", \"vservers\": [{\"name\": \"s\", \"lifs\": "
         "[{\"name\": \"l\", \"address\": \"1.2.3.4\", \"role\": \"nsf\"}]}]}]}",
         "arrays[0].vservers[0].lifs[0].role: expected one of nfs"},
        {"{\"arrays\": [{\"filer\": \"f\", \"volumes\": [{\"name\": \"v\", \"sizeGiB\": "
         "\"big\"}]}]}",
         "arrays[0].volumes[0].sizeGiB: expected a number"},
        {"{\"arrays\": [{\"filer\": \"f\", \"volumes\": [{\"name\": \"v\", \"sizeGiB\": -1}]}]}",
         "expected a whole number"},
        {"{\"arrays\": [{\"filer\": \"f\", \"version\": \"nine\"}]}",
         "arrays[0].version: expected major.minor"},
        {"{\"arrays\": [{\"filer\": \"f\", \"vservers\": []}]}", "a 7-mode filer has no vservers"},
        {"{\"servers\": [{\"ocum\": \"o\", \"datasets\": [{\"name\": \"d\"}]}]}",
         "servers[0].datasets[0].id: missing"},
        {"{\"machine\": {\"initiators\": [{\"name\": \"x\", \"protocol\": \"sas\"}]}}",
         "machine.initiators[0].protocol: expected iscsi or fc"},
        // Numbers that would wrap where the world keeps them.
        {"{\"arrays\": [{\"filer\": \"f\", \"volumes\": [{\"name\": \"v\", \"sizeGiB\": "
         "17179869184}]}]}",
         "arrays[0].volumes[0].sizeGiB: expected a whole number from 0 to 16777216"},
        {"{\"arrays\": [{\"filer\": \"f\", \"igroups\": [{\"name\": \"ig\"}], \"volumes\": "
         "[{\"name\": \"v\", \"luns\": [{\"name\": \"l\", \"maps\": [{\"igroup\": \"ig\", "
         "\"lunId\": 4294967296}]}]}]}]}",
         "arrays[0].volumes[0].luns[0].maps[0].lunId: expected a whole number from 0 to 4095"},
        {"{\"arrays\": [{\"filer\": \"f\", \"register\": 4294967297}]}",
         "arrays[0].register: expected a whole number from 1 to 2147483647"},
        {"{\"arrays\": [{\"filer\": \"f\", \"version\": \"99999999999.1\"}]}",
         "arrays[0].version: expected major.minor or major.minor.micro"},
        {"{\"arrays\": [{\"filer\": \"f\", \"version\": \"9.8.1.2\"}]}",
         "arrays[0].version: expected major.minor"},
        // Duplicates.
        {"{\"arrays\": [{\"cluster\": \"c1\"}, {\"cluster\": \"C1\"}]}",
         "arrays[1].cluster: duplicate array, vserver or server [C1]"},
        {"{\"arrays\": [{\"cluster\": \"c1\", \"vservers\": [{\"name\": \"s\"}, {\"name\": "
         "\"s\"}]}]}",
         "arrays[0].vservers[1].name: duplicate array, vserver or server [s]"},
        {"{\"arrays\": [{\"filer\": \"f\", \"volumes\": [{\"name\": \"v\", \"luns\": "
         "[{\"name\": \"l\"}, {\"name\": \"l\"}]}]}]}",
         "arrays[0].volumes[0].luns[1].name: duplicate LUN [l]"},
        {"{\"arrays\": [{\"filer\": \"f\", \"register\": 5}, {\"filer\": \"g\", \"register\": "
         "5}]}",
         "arrays[1].register: duplicate control-host id 5"},
        // Names of things that are not there.
        {"{\"arrays\": [{\"filer\": \"f\", \"volumes\": [{\"name\": \"v\", \"luns\": "
         "[{\"name\": \"l\", \"maps\": [{\"igroup\": \"nope\"}]}]}]}]}",
         "arrays[0].volumes[0].luns[0].maps[0].igroup: unknown igroup [nope]"},
        {"{\"arrays\": [{\"cluster\": \"c\", \"aggregates\": [{\"name\": \"a\", \"node\": "
         "\"n9\"}]}]}",
         "arrays[0].aggregates[0].node: unknown node [n9]"},
        {"{\"arrays\": [{\"filer\": \"f\", \"volumes\": [{\"name\": \"v\", \"aggregate\": "
         "\"aggr9\"}]}]}",
         "arrays[0].volumes[0].aggregate: unknown aggregate [aggr9]"},
        {"{\"machine\": {\"nfsExports\": [{\"server\": \"svmX\", \"path\": \"/v\"}]}}",
         "machine.nfsExports[0].server: unknown file server [svmX]"},
        // Texts a name cannot hold, and keys quoted short.
        {"{\"arrays\": [{\"filer\": \"f\\u0000x\"}]}",
         "arrays[0].filer: holds a NUL character: [f?x]"},
        {"{\"arrays\": [{\"filer\": \"f\", \"aVeryLongMisspeltKeyThatGoesOnAndOn\": 1}]}",
         "arrays[0]: unknown key [aVeryLongMisspeltKeyThat...]"},
    };
    for (const Case &c : cases) {
        sim::ResetWorld();
        std::string error;
        EXPECT_FALSE(LoadWorldText(c.document, "w.json", error)) << c.document;
        EXPECT_THAT(error, ::testing::StartsWith("w.json: ")) << c.document;
        EXPECT_THAT(error, ::testing::HasSubstr(c.message)) << c.document;
    }
}

TEST(WorldFile, PasswordHoldingANulIsRefusedUnshown) {
    struct Case {
        const char *document;
        const char *place;
    };
    const Case cases[] = {
        {"{\"arrays\": [{\"cluster\": \"c1\", \"password\": \"Sec\\u0000ret1\"}]}",
         "arrays[0].password: holds a NUL character"},
        {"{\"arrays\": [{\"cluster\": \"c1\", \"vservers\": [{\"name\": \"s\", \"password\": "
         "\"Sec\\u0000ret1\"}]}]}",
         "arrays[0].vservers[0].password: holds a NUL character"},
        {"{\"servers\": [{\"ocum\": \"o\", \"password\": \"Sec\\u0000ret1\"}]}",
         "servers[0].password: holds a NUL character"},
    };
    for (const Case &c : cases) {
        sim::ResetWorld();
        std::string error;
        EXPECT_FALSE(LoadWorldText(c.document, "w.json", error)) << c.document;
        EXPECT_THAT(error, ::testing::HasSubstr(c.place)) << c.document;
        EXPECT_THAT(error, ::testing::Not(::testing::HasSubstr("Sec"))) << c.document;
        EXPECT_THAT(error, ::testing::Not(::testing::HasSubstr("ret1"))) << c.document;
    }
}

TEST(WorldFile, DirectoryIsNamedAsSuch) {
    std::string error;
    EXPECT_FALSE(LoadWorldFile("/tmp", error));
    EXPECT_EQ("/tmp: is a directory, not a world file", error);
}

TEST(WorldFile, MissingFileIsReported) {
    std::string error;
    EXPECT_FALSE(LoadWorldFile("/nonexistent/world.json", error));
    EXPECT_EQ("/nonexistent/world.json: cannot be read", error);
}
