/*
 * Feeds JSON world documents to the loader and checks what comes back: a filled simulated world,
 * or a refusal whose error text names the place of the mistake. LoadWorldText takes the document
 * and the name to show in messages, LoadWorldFile takes a path, and both return success and write
 * their error into a string passed in. A loaded document ends up in the one world behind
 * sim::TheWorld(), which the tests share, so a test resets it before it loads another document and
 * holds sim::WorldMutex() while it looks inside. FilerWith and ClusterWith wrap the same storage
 * keys as a 7-mode filer or as a cluster's vserver, so one rule can be tried in both modes.
 * ExpectRefused then compares complete messages, while the older tables look for fragments.
 */
#include "WorldFile.h"
#include "RunProcess.h"
#include "WorldShape.h"

#include "sim/DefaultWorld.h"
#include "sim/HostDevices.h"
#include "sim/World.h"
#include "json/kdjson_parser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#ifndef KDSO_EXAMPLE_WORLD
#error "KDSO_EXAMPLE_WORLD must name examples/world.json"
#endif

// Ties the example file to the world built in code: whichever of the two is changed alone, the
// shapes differ and this test fails. Only what WorldShape() writes out is compared, so a property
// that it leaves out can drift unnoticed.
TEST(WorldFile, ExampleDescribesTheDefaultWorld) {
    sim::BuildDefaultWorld();
    // The shape is kept as text because the reset on the next line clears the world it describes.
    // Without that reset the example would be loaded on top of the built world.
    const std::string expected = WorldShape();
    sim::ResetWorld();

    std::string error;
    // An assertion that stops the test, since after a failed load a comparison of shapes would
    // only bury the loader's own message under a long difference.
    ASSERT_TRUE(LoadWorldFile(KDSO_EXAMPLE_WORLD, error)) << error;
    EXPECT_EQ(expected, WorldShape());
}

// A syntax mistake is placed by line and column, both counted from 1, and a mistake of meaning by
// its path of keys and list indexes from 0. In {"arrays": [1,]} the opening brace is column 1, the
// list opens at 12, and the bracket that stands where a value should is column 15. For an
// unfinished string the place is its opening quote, not the end of the document.
TEST(WorldFile, MistakesAreNamedWithTheirPlace) {
    struct Case {
        const char *document;
        // A fragment of the expected message, not all of it: it may start in the middle and stop
        // early, so the rest of a sentence can be reworded without touching the row.
        const char *message;
    };
    const Case cases[] = {
        // Syntax, with line and column.
        {"[1, 2]", "w.json: line 1, column 1: expected the world's opening brace"},
        {"{\"arrays\": [ {\"cluster\": \"c1\",", "line 1, column 31: the document ends inside"},
        {"{\n  \"arrays\": [\n    {\"cluster\": \"c1\" \"filer\": \"f\"}\n  ]\n}",
         "w.json: line 3, column 22: expected ',' or '}' after the value of [cluster]"},
        {"{\"machine\": {\"initiators\": [{\"name\": 'x'}]}}",
         "line 1, column 38: expected a value"},
        {"{\"arrays\": [],}", "line 1, column 15: expected a key in double quotes"},
        {"{\"arrays\": [1,]}", "line 1, column 15: expected a value"},
        {"{\"arrays\": [{\"filer\": \"f\\q\"}]}", "line 1, column 25: unknown escape"},
        {"{\"arrays\": [{\"filer\": \"f\n\"}]}", "line 1, column 25: a control character"},
        {"{\"arrays\": [{\"filer\": \"f}]}", "line 1, column 23: the string that starts here"},
        {"{\"arrays\": [{\"filer\": \"f\", \"register\": 01}]}",
         "line 1, column 41: expected ',' or '}' after the value of [register]"},
        {"{\"arrays\": [{\"filer\": \"f\", \"unreachable\": True}]}",
         "line 1, column 43: expected a value"},
        {"{\"arrays\": [{\"filer\": \"f\", \"unreachable\": truth}]}",
         "line 1, column 43: expected a value (true, false and null are written in lower case"},
        {"{\"arrays\": [{\"filer\": \"f\", \"register\": 1e99999}]}",
         "w.json: line 1, column 40: a number outside the range the JSON library reads"},
        {"{} /* note */", "line 1, column 4: a comment starts with \"//\""},
        // Text after the closing brace.
        {"{\"arrays\": []}\n{\"arrays\": []}", "line 2, column 1: text after the closing brace"},
        {"{\"arrays\": []} x", "line 1, column 16: text after the closing brace"},
        // Keys given twice: the last would silently win.
        {"{\"arrays\": [{\"filer\": \"f\"}],\n \"arrays\": []}",
         "w.json: line 2, column 2: key [arrays] given twice"},
        {"{\"arrays\": [{\"filer\": \"f\", \"volumes\": [{\"name\": \"v\", \"name\": \"w\"}]}]}",
         "line 1, column 54: arrays[0].volumes[0]: key [name] given twice"},
        // The place of a key given twice shows the keys above it short and printable.
        {"{\"aVeryLongUnknownKeyThatGoesOnAndOn\\u001b[2J\": {\"k\": 1, \"k\": 2}}",
         "line 1, column 58: aVeryLongUnknownKeyThatG...: key [k] given twice"},
        {"{\"a\\u001bb\": {\"k\": 1, \"k\": 2}}", "line 1, column 23: a?b: key [k] given twice"},
        // Keys the JSON library reads alike: it keeps the low byte of a \u escape.
        {"{\"arrays\": [{\"filer\": \"f\"}],\n \"\\u0161rrays\": []}",
         "w.json: line 2, column 2: key [arrays] given twice"},
        {"{\"arrays\": [{\"filer\": \"f\", \"\\u016eame\": \"v\", \"name\": \"w\"}]}",
         "line 1, column 46: arrays[0]: key [name] given twice"},
        // Names ONTAP refuses.
        {"{\"arrays\": [{\"filer\": \"f\", \"volumes\": [{\"name\": \"vol-1\"}]}]}",
         "arrays[0].volumes[0].name: ONTAP refuses the volume name [vol-1]"},
        {"{\"arrays\": [{\"filer\": \"f\", \"volumes\": [{\"name\": \"vol.1\"}]}]}",
         "arrays[0].volumes[0].name: ONTAP refuses the volume name [vol.1]"},
        {"{\"arrays\": [{\"filer\": \"f\", \"volumes\": [{\"name\": \"1vol\"}]}]}",
         "ONTAP refuses the volume name [1vol]"},
        {"{\"arrays\": [{\"filer\": \"f\", \"aggregates\": [{\"name\": \"a\"}], \"volumes\": "
         "[{\"name\": \"v\", \"aggregate\": \"a\", \"luns\": [{\"name\": "
         "\"l/1\"}]}]}]}",
         "arrays[0].volumes[0].luns[0].name: ONTAP refuses the LUN name [l/1]"},
        {"{\"arrays\": [{\"filer\": \"f\", \"aggregates\": [{\"name\": \"a\"}], \"volumes\": "
         "[{\"name\": \"v\", \"aggregate\": \"a\", \"luns\": [{\"name\": "
         "\"-l\"}]}]}]}",
         "ONTAP refuses the LUN name [-l]"},
        // A world with nothing to run a job over.
        {"{}", "w.json: the world has no arrays"},
        {"{\"arrays\": []}", "w.json: the world has no arrays"},
        {"{\"arrays\": [{\"filer\": \"f\"}]}", "w.json: the world has no machine"},
        {"{\"arrays\": [{\"filer\": \"f\"}], \"machine\": {}}",
         "w.json: machine: lists no initiator, NFS export or CIFS share"},
        // Sources of the machine that no volume holds.
        {"{\"arrays\": [{\"filer\": \"f\", \"aggregates\": [{\"name\": \"a\"}], \"volumes\": "
         "[{\"name\": \"v\", \"aggregate\": \"a\"}]}], \"machine\": "
         "{\"nfsExports\": [{\"server\": \"f\", \"path\": \"/vol/w\"}]}}",
         "machine.nfsExports[0].path: no volume of [f] holds the path [/vol/w]"},
        {"{\"arrays\": [{\"filer\": \"f\", \"aggregates\": [{\"name\": \"a\"}], \"volumes\": "
         "[{\"name\": \"v\", \"aggregate\": \"a\"}]}], \"machine\": "
         "{\"nfsExports\": [{\"server\": \"f\", \"path\": \"/vol/vv\"}]}}",
         "machine.nfsExports[0].path: no volume of [f] holds the path [/vol/vv]"},
        {"{\"arrays\": [{\"cluster\": \"c\", \"aggregates\": [{\"name\": \"a\"}], \"vservers\": "
         "[{\"name\": \"s\", \"volumes\": [{\"name\": \"v\", \"aggregate\": \"a\", \"shares\": "
         "[{\"name\": \"sh\", \"path\": \"/v\"}]}]}]}], "
         "\"machine\": {\"cifsShares\": [{\"server\": \"s\", \"share\": \"other\"}]}}",
         "machine.cifsShares[0].share: no volume of [s] holds a share named [other]"},
        {"{\"arrays\": [{\"cluster\": \"c\", \"aggregates\": [{\"name\": \"a\"}], \"vservers\": "
         "[{\"name\": \"s\", \"volumes\": [{\"name\": \"v\", \"aggregate\": \"a\", \"shares\": "
         "[{\"name\": \"sh\", \"path\": \"/elsewhere\"}]}]}]}], "
         "\"machine\": {\"cifsShares\": [{\"server\": \"s\", \"share\": \"sh\"}]}}",
         "machine.cifsShares[0].share: no volume of [s] holds a share named [sh]"},
        {"{\"arays\": []}", "unknown key [arays]"},
        {"{\"arrays\": {}}", "arrays: expected a list"},
        {"{\"arrays\": [7]}", "arrays[0]: expected an object"},
        {"{\"arrays\": [{\"login\": \"x\"}]}", "arrays[0].cluster: give exactly one"},
        {"{\"arrays\": [{\"cluster\": \"c\", \"filer\": \"f\"}]}", "give exactly one"},
        {"{\"arrays\": [{\"cluster\": \"\"}]}", "arrays[0].cluster: must not be empty"},
        {"{\"arrays\": [{\"cluster\": \"c\", \"vservers\": [{\"name\": \"s\", \"lifs\": "
         "[{\"name\": \"l\", \"address\": \"1.2.3.4\", \"role\": \"nsf\"}]}]}]}",
         "arrays[0].vservers[0].lifs[0].role: expected one of nfs"},
        {"{\"arrays\": [{\"filer\": \"f\", \"aggregates\": [{\"name\": \"a\"}], \"volumes\": "
         "[{\"name\": \"v\", \"aggregate\": \"a\", \"sizeGiB\": "
         "\"big\"}]}]}",
         "arrays[0].volumes[0].sizeGiB: expected a number"},
        {"{\"arrays\": [{\"filer\": \"f\", \"aggregates\": [{\"name\": \"a\"}], \"volumes\": "
         "[{\"name\": \"v\", \"aggregate\": \"a\", \"sizeGiB\": -1}]}]}",
         "expected a whole number"},
        {"{\"arrays\": [{\"filer\": \"f\", \"version\": \"nine\"}]}",
         "arrays[0].version: expected major.minor"},
        {"{\"arrays\": [{\"filer\": \"f\", \"vservers\": []}]}", "a 7-mode filer has no vservers"},
        {"{\"servers\": [{\"ocum\": \"o\", \"datasets\": [{\"name\": \"d\"}]}]}",
         "servers[0].datasets[0].id: missing"},
        {"{\"machine\": {\"initiators\": [{\"name\": \"x\", \"protocol\": \"sas\"}]}}",
         "machine.initiators[0].protocol: expected iscsi or fcp"},
        // Numbers that would wrap where the world keeps them.
        {"{\"arrays\": [{\"filer\": \"f\", \"aggregates\": [{\"name\": \"a\"}], \"volumes\": "
         "[{\"name\": \"v\", \"aggregate\": \"a\", \"sizeGiB\": "
         "17179869184}]}]}",
         "arrays[0].volumes[0].sizeGiB: expected a whole number from 0 to 16777216"},
        {"{\"arrays\": [{\"filer\": \"f\", \"aggregates\": [{\"name\": \"a\"}], \"igroups\": "
         "[{\"name\": \"ig\"}], \"volumes\": [{\"name\": \"v\", \"aggregate\": \"a\", \"luns\": "
         "[{\"name\": \"l\", \"maps\": [{\"igroup\": \"ig\", "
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
        {"{\"arrays\": [{\"filer\": \"f\", \"aggregates\": [{\"name\": \"a\"}], \"volumes\": "
         "[{\"name\": \"v\", \"aggregate\": \"a\", \"luns\": "
         "[{\"name\": \"l\"}, {\"name\": \"l\"}]}]}]}",
         "arrays[0].volumes[0].luns[1].name: duplicate LUN [l]"},
        {"{\"arrays\": [{\"filer\": \"f\", \"register\": 5}, {\"filer\": \"g\", \"register\": "
         "5}]}",
         "arrays[1].register: duplicate control-host id 5"},
        // Names of things that are not there.
        {"{\"arrays\": [{\"filer\": \"f\", \"aggregates\": [{\"name\": \"a\"}], \"volumes\": "
         "[{\"name\": \"v\", \"aggregate\": \"a\", \"luns\": "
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
    // Many documents break more than one rule, so the rows also fix which mistake is reported
    // first. The bad volume names stand in volumes without an aggregate, yet the name is what gets
    // reported. {"arays": []} gives the unknown key, not the absent arrays, and the dataset
    // without an id is named although that document has neither arrays nor a machine. A check
    // moved ahead of another can therefore fail rows that seem unrelated.
    for (const Case &c : cases) {
        // Names and control-host ids must be unique within a world, so each row starts from an
        // empty one; a cluster c1 left by another row could otherwise turn the expected message
        // into one about a duplicate.
        sim::ResetWorld();
        std::string error;
        // The checks in this loop do not stop the test, so one run shows every row that fails, and
        // the document streamed after each check tells which row it was.
        EXPECT_FALSE(LoadWorldText(c.document, "w.json", error)) << c.document;
        // Checked apart from the fragment because most rows leave the prefix out. It is the name
        // passed as the second argument; no file of that name is read here.
        EXPECT_THAT(error, ::testing::StartsWith("w.json: ")) << c.document;
        EXPECT_THAT(error, ::testing::HasSubstr(c.message)) << c.document;
    }
}

// Other refusals quote the offending text, as in [f?x] for a filer name with a NUL. For a password
// the message must stop at the place, since error texts end up on screens and in logs.
TEST(WorldFile, PasswordRefusedIsNotShown) {
    struct Case {
        const char *document;
        const char *place;
    };
    // The first three rows cover the places where a document can give a password here: a cluster,
    // a vserver and a server. The last is a syntax mistake, found before it is known that the text
    // is a password. Column 54 is the brace after "Sec!ret1", where a colon should be, and the
    // message speaks of "the key before this place" instead of quoting it.
    const Case cases[] = {
        {"{\"arrays\": [{\"cluster\": \"c1\", \"password\": \"Sec\\u0000ret1\"}]}",
         "arrays[0].password: holds a NUL character"},
        {"{\"arrays\": [{\"cluster\": \"c1\", \"vservers\": [{\"name\": \"s\", \"password\": "
         "\"Sec\\u0000ret1\"}]}]}",
         "arrays[0].vservers[0].password: holds a NUL character"},
        {"{\"servers\": [{\"ocum\": \"o\", \"password\": \"Sec\\u0000ret1\"}]}",
         "servers[0].password: holds a NUL character"},
        // Written in braces, the password stands where a key should.
        {"{\"arrays\": [{\"cluster\": \"c1\", \"password\": {\"Sec!ret1\"}}]}",
         "w.json: line 1, column 54: expected ':' after the key before this place"},
    };
    for (const Case &c : cases) {
        sim::ResetWorld();
        std::string error;
        EXPECT_FALSE(LoadWorldText(c.document, "w.json", error)) << c.document;
        EXPECT_THAT(error, ::testing::HasSubstr(c.place)) << c.document;
        // The two halves are looked for separately because a NUL or '!' stands between them. A
        // search for the whole password would miss a message that shows it with the NUL replaced,
        // such as Sec?ret1.
        EXPECT_THAT(error, ::testing::Not(::testing::HasSubstr("Sec"))) << c.document;
        EXPECT_THAT(error, ::testing::Not(::testing::HasSubstr("ret1"))) << c.document;
    }
}

// Nesting is refused past the JSON library's depth with a sentence that says so; up to it the
// document is read (and then judged on its keys).
TEST(WorldFile, NestingTooDeepIsNamed) {
    // Builds a document nested exactly depth levels. The outer object is the first level, so the
    // loops start at 1 and add depth - 1 lists: nested(3) gives {"machine": [[]]}, one object and
    // two lists. A depth of 0 gives the same text as 1.
    const auto nested = [](unsigned depth) {
        std::string text = "{\"machine\": ";
        for (unsigned i = 1; i < depth; ++i)
            text += "[";
        for (unsigned i = 1; i < depth; ++i)
            text += "]";
        return text + "}";
    };
    sim::ResetWorld();
    std::string error;
    // One level past the limit. The limit is taken from kdjson::max_depth, here and in the
    // expected text, so the test follows the library if its depth changes.
    EXPECT_FALSE(LoadWorldText(nested(kdjson::max_depth + 1), "w.json", error));
    EXPECT_THAT(error,
                ::testing::HasSubstr("nested deeper than " + std::to_string(kdjson::max_depth) +
                                     " objects and lists"));
    sim::ResetWorld();
    // The deepest document that is still read. It is refused as well, because machine must be an
    // object, so the return value cannot tell the two cases apart; the message below shows that
    // the nesting was accepted and the keys were reached.
    EXPECT_FALSE(LoadWorldText(nested(kdjson::max_depth), "w.json", error));
    EXPECT_THAT(error, ::testing::HasSubstr("machine: expected an object"));
}

// Volume and LUN names at ONTAP's limits, and the characters a LUN name may hold, are taken;
// so are sources at paths inside a volume.
TEST(WorldFile, NamesOntapTakesAreAccepted) {
    // 203 characters is the longest volume name taken. The document below swaps the first v for an
    // underscore, which keeps the length at 203 and also tries the underscore as a first
    // character.
    const std::string longest(203, 'v');
    // Besides the names, this document has a // comment before the opening brace and another after
    // the closing one, both of which must be skipped. The share path /vol/v_2/dir and the export
    // /vol/v_2/q1 lie below volume v_2, and that is enough for the machine's sources to be found.
    const std::string text =
        "// a comment line\n{\"arrays\": [{\"filer\": \"f-1.lab\", \"addresses\": [\"10.0.0.1\"], "
        "\"aggregates\": [{\"name\": \"a\"}], \"volumes\": [{\"name\": \"_" +
        longest.substr(1) +
        "\", \"aggregate\": \"a\"}, {\"name\": \"v_2\", \"aggregate\": \"a\", \"luns\": "
        "[{\"name\": \"l.a-{1}_b\"}], "
        "\"shares\": [{\"name\": \"s.1\", \"path\": \"/vol/v_2/dir\"}]}]}], \"machine\": "
        "{\"nfsExports\": [{\"server\": \"f-1.lab\", \"path\": \"/vol/v_2/q1\"}], "
        "\"cifsShares\": [{\"server\": \"f-1.lab\", \"share\": \"s.1\"}]}} // done\n";
    sim::ResetWorld();
    std::string error;
    EXPECT_TRUE(LoadWorldText(text, "w.json", error)) << error;
    sim::ResetWorld();
    // The same name with one more character, 204 in all, crosses the limit. The volume has no
    // aggregate and the world no machine, but the name is judged before either, so the message is
    // still about the name.
    EXPECT_FALSE(LoadWorldText("{\"arrays\": [{\"filer\": \"f\", \"volumes\": [{\"name\": \"" +
                                   longest + "x\"}]}]}",
                               "w.json", error));
    EXPECT_THAT(error, ::testing::HasSubstr("ONTAP refuses the volume name"));
}

TEST(WorldFile, DirectoryIsNamedAsSuch) {
    std::string error;
    // A directory can be opened for reading on Linux and fails only when it is read, so it needs a
    // check of its own to get this message instead of the one for a missing file.
    EXPECT_FALSE(LoadWorldFile("/tmp", error));
    EXPECT_EQ("/tmp: is a directory, not a world file", error);
}

TEST(WorldFile, MissingFileIsReported) {
    std::string error;
    EXPECT_FALSE(LoadWorldFile("/nonexistent/world.json", error));
    // The whole text is compared: for a file that cannot be read there is no line or key to name,
    // so the path alone leads the message.
    EXPECT_EQ("/nonexistent/world.json: cannot be read", error);
}

namespace {

// A world of one 7-mode filer (aggregate "a") whose unit holds the keys given, and one of a
// cluster whose vserver "s" (aggregate "a") does.
std::string FilerWith(const std::string &unitKeys) {
    // The initiator is there because a world whose machine lists no source is refused, which would
    // hide the rule under test. unitKeys is pasted in as text straight before the closing brace,
    // so it must be complete "key": value pairs without a comma at the end.
    return R"({"machine": {"initiators": [{"name": "iqn.h"}]}, "arrays": [{"filer": "f", )"
           R"("aggregates": [{"name": "a"}], )" +
           unitKeys + "}]}";
}

std::string ClusterWith(const std::string &vserverKeys) {
    // The aggregate belongs to the cluster while the keys given go into the vserver, so a volume
    // in them names aggregate "a" one level up. In messages the same volume is
    // arrays[0].volumes[0] for the filer and arrays[0].vservers[0].volumes[0] here.
    return R"({"machine": {"initiators": [{"name": "iqn.h"}]}, "arrays": [{"cluster": "c", )"
           R"("aggregates": [{"name": "a"}], "vservers": [{"name": "s", )" +
           vserverKeys + "}]}]}";
}

// Two groups for the mapping rows: g1 holds i1, g2 holds i1 and i2.
const char *const kTwoGroups = R"("igroups": [{"name": "g1", "initiators": ["i1"]},
                                              {"name": "g2", "initiators": ["i1", "i2"]}], )";

// One row for ExpectRefused. The document is a std::string because it is put together at run time,
// and the message is the complete text after "w.json: ", not a fragment as in the tables above.
struct Refused {
    std::string document;
    const char *message;
};

// Loads each document into an empty world and requires the exact message. Equality also proves
// that no other mistake was reported in its place, so a row's document must be valid apart from
// the one thing it is about.
void ExpectRefused(const std::vector<Refused> &cases) {
    for (const Refused &c : cases) {
        sim::ResetWorld();
        std::string error;
        EXPECT_FALSE(LoadWorldText(c.document, "w.json", error)) << c.document;
        EXPECT_EQ(std::string("w.json: ") + c.message, error) << c.document;
    }
}

} // namespace

// What the arrays refuse of initiator groups and mappings is refused in the document, where
// it stands, so that a world never holds what the plug-in's calls would then fail on.
TEST(WorldFile, GroupsAndMappingsOntapRefusesAreRefused) {
    // LUN l0 is mapped to g1 at id 0, and l1 asks for id 0 as well through a group still to be
    // filled in. kTwoGroups ends in a comma, so more keys have to follow it.
    const std::string twoLuns = std::string(kTwoGroups) + R"("volumes": [{"name": "v",
        "aggregate": "a", "luns": [{"name": "l0", "maps": [{"igroup": "g1", "lunId": 0}]},
                                   {"name": "l1", "maps": [{"igroup": "MAPS", "lunId": 0}]}]}])";
    // Puts the group's name in place of the capital MAPS; the key "maps" in lower case is left
    // alone.
    const auto with = [&](const char *group) { return Replaced(twoLuns, "MAPS", group); };
    // The second row fails although the groups differ: i1 is in both, so it would see l0 and l1 at
    // id 0. In the third, i1 would reach l0 through g1 and again through g2, whatever the ids. In
    // the fourth, G2 is g2, since group names are compared without case, and the repeated group is
    // reported ahead of the shared initiators. windows_gpt is an OS type of LUNs, not of groups.
    // In the last row g1 gives no osType and counts as linux, and I2 and i2 are one initiator.
    ExpectRefused({
        // One initiator sees one LUN id once: in one group, and through two groups.
        {FilerWith(with("g1")), "arrays[0].volumes[0].luns[1].maps[0].lunId: ONTAP refuses the "
                                "mapping: an initiator of igroup [g1] sees another LUN at id 0 "
                                "already"},
        {ClusterWith(with("g2")),
         "arrays[0].vservers[0].volumes[0].luns[1].maps[0].lunId: ONTAP refuses the mapping: an "
         "initiator of igroup [g2] sees another LUN at id 0 already"},
        // A LUN reaches an initiator through one group only, and is mapped to a group once.
        {FilerWith(std::string(kTwoGroups) + R"("volumes": [{"name": "v", "aggregate": "a",
             "luns": [{"name": "l0", "maps": [{"igroup": "g1", "lunId": 0},
                                              {"igroup": "g2", "lunId": 1}]}]}])"),
         "arrays[0].volumes[0].luns[0].maps[1].igroup: ONTAP refuses the mapping: the LUN "
         "reaches an initiator of igroup [g2] through another igroup already"},
        {FilerWith(std::string(kTwoGroups) + R"("volumes": [{"name": "v", "aggregate": "a",
             "luns": [{"name": "l0", "maps": [{"igroup": "g2", "lunId": 0},
                                              {"igroup": "G2", "lunId": 1}]}]}])"),
         "arrays[0].volumes[0].luns[0].maps[1].igroup: the LUN is mapped to igroup [G2] "
         "already"},
        // A group's protocol and OS type come from ONTAP's lists ("fc" is the initiators').
        {FilerWith(R"("igroups": [{"name": "g", "protocol": "fc", "initiators": ["i1"]}])"),
         "arrays[0].igroups[0].protocol: ONTAP refuses the igroup protocol [fc]: expected iscsi, "
         "fcp or mixed"},
        {ClusterWith(R"("igroups": [{"name": "g", "osType": "windows_gpt"}])"),
         "arrays[0].vservers[0].igroups[0].osType: ONTAP refuses the igroup OS type "
         "[windows_gpt]: not one of its initiator-group OS types (linux, windows, vmware, ...)"},
        // An initiator belongs to groups of one OS type.
        {ClusterWith(R"("igroups": [{"name": "g1", "initiators": ["i1", "I2"]},
                                    {"name": "g2", "osType": "windows", "initiators": ["i2"]}])"),
         "arrays[0].vservers[0].igroups[1].initiators: ONTAP refuses the igroup: an initiator of "
         "it belongs to igroup [g1] of OS type [linux]"},
    });
}

// What the arrays allow is taken: an initiator in two groups of one OS type, the same id for
// LUNs that no initiator sees both of, and one LUN in two groups that share no initiator.
TEST(WorldFile, GroupsAndMappingsOntapTakesAreAccepted) {
    // Traced by initiator: i1 sees l0 at 0 through g1 and l1 at 1 through g2; i2 sees l1 at 1; i3
    // sees l0 at 0 and l2 at 1 through g3. l1 and l2 share id 1, but no initiator sees both. g1
    // and g2 may share i1 because both are windows, although their protocols differ.
    const std::string unit = R"("igroups": [
            {"name": "g1", "protocol": "fcp", "osType": "windows", "initiators": ["i1"]},
            {"name": "g2", "protocol": "mixed", "osType": "windows", "initiators": ["i1", "i2"]},
            {"name": "g3", "osType": "vmware", "initiators": ["i3"]}],
        "volumes": [{"name": "v", "aggregate": "a", "luns": [
            {"name": "l0", "maps": [{"igroup": "g1", "lunId": 0}, {"igroup": "g3", "lunId": 0}]},
            {"name": "l1", "maps": [{"igroup": "g2", "lunId": 1}]},
            {"name": "l2", "maps": [{"igroup": "G3", "lunId": 1}]}]}])";
    // Both modes can be checked by the same lines because a filer's own volumes and groups are
    // kept in the first vserver of its array.
    for (const std::string &document : {FilerWith(unit), ClusterWith(unit)}) {
        sim::ResetWorld();
        std::string error;
        EXPECT_TRUE(LoadWorldText(document, "w.json", error)) << error;
        // Taken after the load and released at the end of each pass, so this test does not hold it
        // while it resets or loads. The references below point into the world itself and must not
        // outlive the pass.
        sim::Lock lock(sim::WorldMutex());
        const sim::Vserver &unitRead = sim::TheWorld().arrays.at(0).vservers.at(0);
        const sim::Lun &lun2 = unitRead.volumes.at(0).luns.at(2);
        // Stops the test when the mapping is not there, so that the index on the next line stays
        // in range.
        ASSERT_EQ(1u, lun2.mappings.size());
        // The document maps l2 to "G3"; the mapping keeps the declared spelling "g3", so code that
        // compares group names exactly still finds the group.
        EXPECT_EQ("g3", lun2.mappings[0].igroup) << "the group as it is declared";
    }
}

// A world file describes only what an ONTAP system could be: each of these is refused with
// its place.
TEST(WorldFile, WhatNoOntapSystemCouldBeIsRefused) {
    // A volume without a junction key is mounted at / and its name: v2 therefore claims /v2, which
    // v1 has taken, and the clash is reported at v2's name because there is no junction key to
    // point to. Share names clash without regard to case, sh and SH. ClusterWith has no way to add
    // keys to the cluster itself, so those rows splice them in behind "cluster": "c". An empty
    // list is refused there too: the key's presence counts, not what it holds.
    ExpectRefused({
        // Every volume lies in an aggregate of its array.
        {FilerWith(R"("volumes": [{"name": "v"}])"),
         "arrays[0].volumes[0].aggregate: missing: a volume lies in one of its array's "
         "aggregates"},
        {ClusterWith(R"("volumes": [{"name": "v", "aggregate": ""}])"),
         "arrays[0].vservers[0].volumes[0].aggregate: must not be empty"},
        // A share name once per vserver, whichever volume holds it.
        {ClusterWith(R"("volumes": [
             {"name": "v1", "aggregate": "a", "shares": [{"name": "sh", "path": "/v1"}]},
             {"name": "v2", "aggregate": "a", "shares": [{"name": "SH", "path": "/v2"}]}])"),
         "arrays[0].vservers[0].volumes[1].shares[0].name: duplicate share [SH]"},
        // Snapshot names: given, and once per volume.
        {FilerWith(R"("volumes": [{"name": "v", "aggregate": "a", "snapshots": ["s", "s"]}])"),
         "arrays[0].volumes[0].snapshots[1]: duplicate snapshot [s]"},
        {ClusterWith(R"("volumes": [{"name": "v", "aggregate": "a", "snapshots": ["s", ""]}])"),
         "arrays[0].vservers[0].volumes[0].snapshots[1]: must not be empty"},
        // Junctions: one volume at each, from the root, on cluster volumes only.
        {ClusterWith(R"("volumes": [{"name": "v1", "aggregate": "a", "junction": "/x"},
                                    {"name": "v2", "aggregate": "a", "junction": "/x"}])"),
         "arrays[0].vservers[0].volumes[1].junction: duplicate junction [/x]"},
        {ClusterWith(R"("volumes": [{"name": "v1", "aggregate": "a", "junction": "/v2"},
                                    {"name": "v2", "aggregate": "a"}])"),
         "arrays[0].vservers[0].volumes[1].name: duplicate junction [/v2]"},
        {ClusterWith(R"("volumes": [{"name": "v", "aggregate": "a", "junction": "v"}])"),
         "arrays[0].vservers[0].volumes[0].junction: expected a path from the namespace's root, "
         "starting with '/', not [v]"},
        {FilerWith(R"("volumes": [{"name": "v", "aggregate": "a", "junction": "/v"}])"),
         "arrays[0].volumes[0].junction: a 7-mode volume has no junction (it is "
         "/vol/<volume>)"},
        // Versions within the array's mode.
        {FilerWith(R"("version": "9.1")"), "arrays[0].version: a 7-mode filer runs ONTAP 8 or "
                                           "earlier, not [9.1] (a cluster-only version)"},
        {Replaced(ClusterWith(R"("volumes": [])"), R"("cluster": "c", )",
                  R"("cluster": "c", "version": "7.3.6", )"),
         "arrays[0].version: a cluster runs ONTAP 8 or later, not [7.3.6] (a 7-mode version)"},
        // A cluster's own level holds no storage: the key is named where it stands.
        {Replaced(ClusterWith(R"("volumes": [])"), R"("cluster": "c", )",
                  R"("cluster": "c", "lifs": [], )"),
         "arrays[0].lifs: a cluster's interfaces, log-ins, igroups and volumes belong to its "
         "vservers"},
        {Replaced(ClusterWith(R"("volumes": [])"), R"("cluster": "c", )",
                  R"("cluster": "c", "igroups": [], )"),
         "arrays[0].igroups: a cluster's interfaces, log-ins, igroups and volumes belong to its "
         "vservers"},
        {Replaced(ClusterWith(R"("volumes": [])"), R"("cluster": "c", )",
                  R"("cluster": "c", "loggedIn": ["iqn.h"], )"),
         "arrays[0].loggedIn: a cluster's interfaces, log-ins, igroups and volumes belong to its "
         "vservers"},
    });
}

// The same names in other scopes are taken: a share name on two vservers, a snapshot name on
// two volumes, a junction inside another volume's, versions at the edges of each mode.
TEST(WorldFile, NamesInTheirOwnScopesAreAccepted) {
    // Each repeated name has a different scope: the share sh and the junction /x stand once on
    // each vserver, and the snapshot s once on each volume. Snapshot names differ by case, unlike
    // share names, so s and S can lie in one volume. /x/y lies below /x without clashing with it.
    // 8.0 is accepted for the cluster and 8.2.5 for the filer, as ONTAP 8 came in both modes.
    const std::string cluster = R"({"machine": {"initiators": [{"name": "iqn.h"}]}, "arrays": [
        {"cluster": "c", "version": "8.0", "aggregates": [{"name": "a"}], "vservers": [
            {"name": "s1", "volumes": [
                {"name": "v1", "aggregate": "a", "junction": "/x", "snapshots": ["s", "S"],
                 "shares": [{"name": "sh", "path": "/x"}]},
                {"name": "v2", "aggregate": "a", "junction": "/x/y", "snapshots": ["s"]}]},
            {"name": "s2", "volumes": [
                {"name": "v1", "aggregate": "a", "junction": "/x",
                 "shares": [{"name": "sh", "path": "/x"}]}]}]},
        {"filer": "f", "version": "8.2.5", "aggregates": [{"name": "a"}]}]})";
    sim::ResetWorld();
    std::string error;
    EXPECT_TRUE(LoadWorldText(cluster, "w.json", error)) << error;
    sim::Lock lock(sim::WorldMutex());
    // Two entries show that s and S were both kept, not merged into one.
    EXPECT_EQ(2u, sim::TheWorld().arrays.at(0).vservers.at(0).volumes.at(0).snapshots.size());
    // The share is written under a volume but kept in its vserver's list, which is why its name
    // has to be unique across the vserver.
    EXPECT_EQ(1u, sim::TheWorld().arrays.at(0).vservers.at(1).shares.size());
}

// Fibre Channel is "fcp", as ONTAP names it; "fc" is taken for an initiator too.
TEST(WorldFile, FibreChannelInitiatorsAreFcpOrFc) {
    sim::ResetWorld();
    std::string error;
    // The filer has no volumes at all: unlike an export or a share, an initiator alone is enough
    // of a source and needs no storage behind it. The third initiator names no protocol, to show
    // what is assumed then.
    ASSERT_TRUE(LoadWorldText(R"({"arrays": [{"filer": "f"}], "machine": {"initiators": [
                                   {"name": "w1", "protocol": "fcp"},
                                   {"name": "w2", "protocol": "fc"}, {"name": "i3"}]}})",
                              "w.json", error))
        << error;
    sim::Lock lock(sim::WorldMutex());
    const std::vector<sim::HostInitiator> &initiators = sim::TheWorld().hostDevices.initiators;
    // The length is settled first because the checks below index the list, and they rely on the
    // initiators keeping the order of the document.
    ASSERT_EQ(3u, initiators.size());
    EXPECT_EQ(sim::InitiatorProtocol::Fc, initiators[0].protocol);
    EXPECT_EQ(sim::InitiatorProtocol::Fc, initiators[1].protocol);
    // An initiator without a protocol is iSCSI.
    EXPECT_EQ(sim::InitiatorProtocol::Iscsi, initiators[2].protocol);
}
