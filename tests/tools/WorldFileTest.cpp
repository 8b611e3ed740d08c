/*
 * Feeds world documents to LoadWorldText and LoadWorldFile and checks what they accept, what they
 * refuse and the sentence a refusal leaves in error. A refusal is judged by the false return plus
 * the message; an accepted document by the true return, and the example file also by comparing
 * WorldShape strings. Loads build into the one simulated world of the process, so the tests that
 * expect a document to be read reset that world first and do not depend on the order they run in.
 * Documents given as text carry the label "w.json", which the messages put before the place.
 */
#include "WorldFile.h"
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

// Both worlds live in the same global, so the default world's shape is saved as a string before
// the example is loaded. WorldShape writes names, counts and control-host ids in the order the
// world holds them: moving an array in examples/world.json fails this test as surely as leaving
// one out. A change to BuildDefaultWorld that shows in the shape needs the same change in the
// example.
TEST(WorldFile, ExampleDescribesTheDefaultWorld) {
    sim::BuildDefaultWorld();
    const std::string expected = WorldShape();
    // Clears the default world, so that a match below can come only from the example file and not
    // from what BuildDefaultWorld left.
    sim::ResetWorld();

    std::string error;
    // ASSERT rather than EXPECT: after a failed load the two shapes would differ anyway, and only
    // the loader's sentence is of use.
    ASSERT_TRUE(LoadWorldFile(KDSO_EXAMPLE_WORLD, error)) << error;
    EXPECT_EQ(expected, WorldShape());
}

// Several documents break a second rule as well. The one with an NFS export on [svmX] has no
// arrays, yet its message must name the unknown file server; so "the world has no arrays" must not
// take the place of a mistake found at a key. A new check in the loader has to keep this
// precedence or these cases fail.
TEST(WorldFile, MistakesAreNamedWithTheirPlace) {
    struct Case {
        // Lines and columns count from 1, and the column is that of the character where reading
        // stopped. In {"arrays": [],} the comma is column 14 and the brace that stands where a key
        // should is column 15. In "register": 01 the 0 at column 40 is already a whole JSON
        // number, so the complaint is about the 1 at column 41.
        const char *document;
        // Only a part of the expected error, so a case can leave out the label or the end of a
        // long sentence. Where the label is written, the case also proves that nothing stands
        // between it and the place.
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
        {"{\"arrays\": [{\"filer\": \"f\", \"volumes\": [{\"name\": \"v\", \"luns\": [{\"name\": "
         "\"l/1\"}]}]}]}",
         "arrays[0].volumes[0].luns[0].name: ONTAP refuses the LUN name [l/1]"},
        {"{\"arrays\": [{\"filer\": \"f\", \"volumes\": [{\"name\": \"v\", \"luns\": [{\"name\": "
         "\"-l\"}]}]}]}",
         "ONTAP refuses the LUN name [-l]"},
        // A world with nothing to run a job over.
        {"{}", "w.json: the world has no arrays"},
        {"{\"arrays\": []}", "w.json: the world has no arrays"},
        {"{\"arrays\": [{\"filer\": \"f\"}]}", "w.json: the world has no machine"},
        {"{\"arrays\": [{\"filer\": \"f\"}], \"machine\": {}}",
         "w.json: machine: lists no initiator, NFS export or CIFS share"},
        // Sources of the machine that no volume holds.
        {"{\"arrays\": [{\"filer\": \"f\", \"volumes\": [{\"name\": \"v\"}]}], \"machine\": "
         "{\"nfsExports\": [{\"server\": \"f\", \"path\": \"/vol/w\"}]}}",
         "machine.nfsExports[0].path: no volume of [f] holds the path [/vol/w]"},
        {"{\"arrays\": [{\"filer\": \"f\", \"volumes\": [{\"name\": \"v\"}]}], \"machine\": "
         "{\"nfsExports\": [{\"server\": \"f\", \"path\": \"/vol/vv\"}]}}",
         "machine.nfsExports[0].path: no volume of [f] holds the path [/vol/vv]"},
        {"{\"arrays\": [{\"cluster\": \"c\", \"vservers\": [{\"name\": \"s\", \"volumes\": "
         "[{\"name\": \"v\", \"shares\": [{\"name\": \"sh\", \"path\": \"/v\"}]}]}]}], "
         "\"machine\": {\"cifsShares\": [{\"server\": \"s\", \"share\": \"other\"}]}}",
         "machine.cifsShares[0].share: no volume of [s] holds a share named [other]"},
        {"{\"arrays\": [{\"cluster\": \"c\", \"vservers\": [{\"name\": \"s\", \"volumes\": "
         "[{\"name\": \"v\", \"shares\": [{\"name\": \"sh\", \"path\": \"/elsewhere\"}]}]}]}], "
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
    // The checks are EXPECTs and print the document, so one run shows every failing case and which
    // text caused it.
    for (const Case &c : cases) {
        // Arrays left by an earlier document could otherwise cause or hide a "duplicate" or
        // "unknown" message; each case must be judged on its own text.
        sim::ResetWorld();
        std::string error;
        EXPECT_FALSE(LoadWorldText(c.document, "w.json", error)) << c.document;
        // Checked here for the whole table, since many of the expected parts do not include the
        // label.
        EXPECT_THAT(error, ::testing::StartsWith("w.json: ")) << c.document;
        EXPECT_THAT(error, ::testing::HasSubstr(c.message)) << c.document;
    }
}

// A refused password must be reported by its place alone. Other texts are quoted when refused, as
// in "holds a NUL character: [f?x]" for a filer name, so the password keys need a path of their
// own through the same check.
TEST(WorldFile, PasswordRefusedIsNotShown) {
    struct Case {
        // The NUL is written as a JSON escape of six characters, so the C string itself is not cut
        // short and the loader meets the NUL only when it decodes the value.
        const char *document;
        const char *place;
    };
    // In the last case the password is read as a key, and the error falls on the closing brace at
    // column 54, where a colon should be. The message says "the key before this place" because
    // quoting that key would show the password.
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
        // The two halves are looked for apart: a message that printed the NUL as a question mark
        // would hold "Sec?ret1", which a search for the whole password would miss.
        EXPECT_THAT(error, ::testing::Not(::testing::HasSubstr("Sec"))) << c.document;
        EXPECT_THAT(error, ::testing::Not(::testing::HasSubstr("ret1"))) << c.document;
    }
}

// Nesting is refused past the JSON library's depth with a sentence that says so; up to it the
// document is read (and then judged on its keys).
TEST(WorldFile, NestingTooDeepIsNamed) {
    // Builds a document with depth levels, the outer object being the first: nested(3) gives
    // {"machine": [[]]}. The depth must be at least 2, or "machine" is left without a value.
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
    // One level past the limit. The limit is taken from kdjson::max_depth here and in the expected
    // sentence, so the test follows the library when that value changes.
    EXPECT_FALSE(LoadWorldText(nested(kdjson::max_depth + 1), "w.json", error));
    EXPECT_THAT(error,
                ::testing::HasSubstr("nested deeper than " + std::to_string(kdjson::max_depth) +
                                     " objects and lists"));
    sim::ResetWorld();
    // Exactly at the limit. The document is still refused, but for holding a list where "machine"
    // needs an object, which shows that the nesting itself was accepted.
    EXPECT_FALSE(LoadWorldText(nested(kdjson::max_depth), "w.json", error));
    EXPECT_THAT(error, ::testing::HasSubstr("machine: expected an object"));
}

// Volume and LUN names at ONTAP's limits, and the characters a LUN name may hold, are taken;
// so are sources at paths inside a volume.
TEST(WorldFile, NamesOntapTakesAreAccepted) {
    // 203 characters, the longest volume name taken. The document below uses an underscore plus
    // 202 of them, again 203, which also covers a name that starts with an underscore.
    const std::string longest(203, 'v');
    // Also covers comments before the opening brace and after the closing one, and a filer name
    // with a dash and a dot, which a volume name may not have. The export /vol/v_2/q1 belongs to
    // v_2 because the volume's path is followed by a slash; in the table of mistakes /vol/vv is
    // not inside the volume v.
    const std::string text =
        "// a comment line\n{\"arrays\": [{\"filer\": \"f-1.lab\", \"addresses\": [\"10.0.0.1\"], "
        "\"volumes\": [{\"name\": \"_" +
        longest.substr(1) +
        "\"}, {\"name\": \"v_2\", \"luns\": [{\"name\": \"l.a-{1}_b\"}], "
        "\"shares\": [{\"name\": \"s.1\", \"path\": \"/vol/v_2/dir\"}]}]}], \"machine\": "
        "{\"nfsExports\": [{\"server\": \"f-1.lab\", \"path\": \"/vol/v_2/q1\"}], "
        "\"cifsShares\": [{\"server\": \"f-1.lab\", \"share\": \"s.1\"}]}} // done\n";
    sim::ResetWorld();
    std::string error;
    EXPECT_TRUE(LoadWorldText(text, "w.json", error)) << error;
    sim::ResetWorld();
    // The added x makes 204 characters, one too many.
    EXPECT_FALSE(LoadWorldText("{\"arrays\": [{\"filer\": \"f\", \"volumes\": [{\"name\": \"" +
                                   longest + "x\"}]}]}",
                               "w.json", error));
    EXPECT_THAT(error, ::testing::HasSubstr("ONTAP refuses the volume name"));
}

// On Linux a directory can be opened for reading and fails only when it is read, so it needs a
// check of its own to get this message and not "cannot be read".
TEST(WorldFile, DirectoryIsNamedAsSuch) {
    std::string error;
    EXPECT_FALSE(LoadWorldFile("/tmp", error));
    // The whole sentence is compared: for a file the label is the path as it was given, with no
    // line or column.
    EXPECT_EQ("/tmp: is a directory, not a world file", error);
}

// The parent folder does not exist either, so the outcome does not depend on what the machine
// running the tests holds.
TEST(WorldFile, MissingFileIsReported) {
    std::string error;
    EXPECT_FALSE(LoadWorldFile("/nonexistent/world.json", error));
    EXPECT_EQ("/nonexistent/world.json: cannot be read", error);
}
