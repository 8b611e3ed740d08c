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
        {"{\"arays\": []}", "arays: unknown key"},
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
    };
    for (const Case &c : cases) {
        sim::ResetWorld();
        std::string error;
        EXPECT_FALSE(LoadWorldText(c.document, "w.json", error)) << c.document;
        EXPECT_THAT(error, ::testing::StartsWith("w.json: ")) << c.document;
        EXPECT_THAT(error, ::testing::HasSubstr(c.message)) << c.document;
    }
}

TEST(WorldFile, MissingFileIsReported) {
    std::string error;
    EXPECT_FALSE(LoadWorldFile("/nonexistent/world.json", error));
    EXPECT_EQ("/nonexistent/world.json: cannot be read", error);
}
