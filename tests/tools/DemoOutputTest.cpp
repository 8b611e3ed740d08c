// What the demo says, read as a newcomer reads it: kdso-host run as a process over the embedded
// world and over world files that show one point each.
#include "RunProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#if !defined(KDSO_OWN_WORLD) || !defined(KDSO_NAMES_WORLD)
#error "KDSO_OWN_WORLD and KDSO_NAMES_WORLD must name the test worlds"
#endif
#ifndef KDSO_FAKE_PLUGIN
#error "KDSO_FAKE_PLUGIN must name the test plug-in"
#endif

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The item lines whose state says the item was not done but that are not followed by its
// error code, or by the note that the plug-in gave none. A code left from an earlier phase is
// no reason for a state the phase set itself (one the item did not show in its block before):
// it must be followed by the note as well.
std::vector<std::string> FailuresWithoutReason(const std::string &out) {
    static const std::set<std::string> failed = {"unknown",       "prepare failed", "snap failed",
                                                 "mount failed",  "unmount failed", "delete failed",
                                                 "revert failed", "creating",       "resizing",
                                                 "mapping",       "unmapping",      "deleting"};
    static const std::string note = "      (the plug-in gave no error code or reason)";
    const std::vector<std::string> lines = Lines(out);
    std::map<std::string, std::string> stateBefore; // item -> its state in its last block
    std::vector<std::string> silent;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string prefix = "      state ";
        if (lines[i].compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::size_t name = lines[i].find(' ', prefix.size()) + 1;
        const std::size_t gap = lines[i].find("  ", name);
        const std::string state =
            lines[i].substr(name, gap == std::string::npos ? gap : gap - name);
        const std::string &item = lines[i - 1];
        const auto before = stateBefore.find(item);
        const bool setHere = before == stateBefore.end() || before->second != state;
        stateBefore[item] = state;
        if (!failed.count(state))
            continue;
        const std::string next = i + 1 < lines.size() ? lines[i + 1] : std::string();
        const std::string after = i + 2 < lines.size() ? lines[i + 2] : std::string();
        const bool code = next.compare(0, 12, "      error ") == 0;
        const bool leftOver = code && next.find(" left from the ") != std::string::npos;
        if (code ? leftOver && setHere && after != note : next != note)
            silent.push_back(item + " / " + lines[i]);
    }
    return silent;
}

std::string OwnWorld() {
    return ReadFile(KDSO_OWN_WORLD);
}

// The demo over the embedded world, its log in a temporary file.
Outcome DefaultDemo() {
    const std::string log = TempPath("default.log");
    Outcome run = Start("demo --log '" + log + "'");
    std::remove(log.c_str());
    return run;
}

} // namespace

// Identification says what it found, not the "prepare failed" its state number stands for.
TEST(DemoOutput, IdentifySaysWhatItFound) {
    const Outcome run = DefaultDemo();
    const std::string identify = Block(run.out, "identify");
    EXPECT_THAT(identify, HasSubstr("/dev/mapper/3600a0980774b64303030303030303037\n"
                                    "      state 2 identified  file server svm1, volume vol_lun, "
                                    "LUN /vol/vol_lun/lun_db\n"));
    EXPECT_THAT(identify, HasSubstr("   identified 3 of 3 LUN devices\n"));
    EXPECT_THAT(identify, Not(HasSubstr("prepare failed")));
}

// A code and reason are shown beside the phase that set them; later phases mark them as left
// from it. The names world's vservers are reached by an interface and registered by the
// preparation, which leaves its 62005 notice on the items.
TEST(DemoOutput, CodesShowOnlyInThePhaseThatSetThem) {
    const Outcome names = DemoOver("names", ReadFile(KDSO_NAMES_WORLD));
    EXPECT_THAT(Block(names.out, "prepare"),
                HasSubstr("      state 1 prepared\n      error 62005: KDSnapEngineNetApp::"));
    EXPECT_THAT(Block(names.out, "backup"),
                HasSubstr("      error 62005 left from the prepare phase\n"));
    for (const char *phase : {"backup", "mount", "unmount", "reconcile", "delete"})
        EXPECT_THAT(Block(names.out, phase), Not(HasSubstr("62005:"))) << phase;

    // The default world: the unmount's share notice belongs to the unmount only.
    const Outcome run = DefaultDemo();
    EXPECT_THAT(Block(run.out, "unmount"),
                HasSubstr("      error 60003: Error:Failed to delete share"));
    const std::string reconcile = Block(run.out, "reconcile");
    EXPECT_THAT(reconcile, HasSubstr("state 24 not on the array  no longer on the array"));
    EXPECT_THAT(reconcile, HasSubstr("      error 60003 left from the unmount phase\n"));
    EXPECT_THAT(reconcile, Not(HasSubstr("Failed to delete share")));
    EXPECT_THAT(Block(run.out, "delete"), Not(HasSubstr("Failed to delete share")));
}

// The end of the demo lists what the job left on the arrays besides snapshots. The own world
// gets a volume and a share named for the job's snapshots, as a failed clean-up would leave
// them; a clean run over the default world has nothing of its mounts left.
TEST(DemoOutput, EndListsWhatTheJobLeftOnTheArrays) {
    std::string world = OwnWorld();
    world = Replaced(world, R"({ "name": "home", "aggregate": "aggr0",)",
                     R"({ "name": "stray_SC_1001_1767225600", "aggregate": "aggr0" },
        { "name": "home", "aggregate": "aggr0",)");
    world = Replaced(world, R"("shares": [ { "name": "docs", "path": "/docs" } ])",
                     R"("shares": [ { "name": "docs", "path": "/docs" },
                                  { "name": "SC_1001_7_3_1767225600_left", "path": "/docs" } ])");
    const Outcome run = DemoOver("leftovers", world);
    const std::string left = Block(run.out, "left on the arrays");
    EXPECT_THAT(left, HasSubstr("   of the job's mounts: 2 left\n"
                                "      volume clone nas1:stray_SC_1001_1767225600\n"
                                "      share svmx:SC_1001_7_3_1767225600_left\n"));

    const Outcome clean = DefaultDemo();
    const std::string end = Block(clean.out, "left on the arrays");
    EXPECT_THAT(end, HasSubstr("   of the job's mounts: nothing (no volume clone, LUN clone, "
                               "mapping, export policy, export or share)\n"));
    EXPECT_THAT(end, HasSubstr("      svm_dr:vol_lun_dst  SC_1001_1767225600\n"));
}

// Names with dots and dashes, a CIFS server reached by an interface address, shares on two
// clusters and a 7-mode filer: every CIFS item mounts and unmounts.
TEST(DemoOutput, CifsItemsMountAndUnmountOverNamesWithDotsAndDashes) {
    const Outcome run = DemoOver("names", ReadFile(KDSO_NAMES_WORLD));
    EXPECT_EQ(0, run.exitCode) << run.out << run.err;
    for (const char *share : {"{lunuuid:\\\\UNC-NT_10.1.1.5\\\\docs-1.x,type:unc}\n",
                              "{lunuuid:\\\\UNC-NT_svm-b.lab\\\\team.share,type:unc}\n",
                              "{lunuuid:\\\\UNC-NT_f7-a.lab\\\\f7-share.1,type:unc}\n"}) {
        EXPECT_THAT(Block(run.out, "mount"),
                    HasSubstr(std::string(share) + "      state 12 mounted  share "))
            << share;
        EXPECT_THAT(
            Block(run.out, "unmount"),
            HasSubstr(std::string(share) + "      state 14 unmounted  nothing of its mount left"))
            << share;
    }
}

// A world with nothing to run a job over is refused before any phase runs.
TEST(DemoOutput, WorldWithNothingToRunIsRefusedAtLoad) {
    const struct {
        const char *world;
        const char *message;
    } cases[] = {
        {"{}", ": the world has no arrays: \"arrays\" must list at least one cluster or filer\n"},
        {R"({"arrays": [{"filer": "f"}]})", ": the world has no machine: \"machine\" must say"},
        {R"({"arrays": [], "machine": {"initiators": [{"name": "iqn.x"}]}})",
         ": the world has no arrays"},
    };
    for (const auto &c : cases) {
        const Outcome run = DemoOver("nothing", c.world);
        EXPECT_EQ(1, run.exitCode) << c.world;
        EXPECT_TRUE(run.out.empty()) << c.world << ": " << run.out;
        EXPECT_THAT(run.err, HasSubstr(c.message)) << c.world;
    }
}

// One unreachable array: every item left undone says so with its code and reason, or the
// output says that the plug-in gave none.
TEST(DemoOutput, UnreachableArrayEveryItemSaysWhy) {
    const std::string cluster =
        DemoOver("unreachable-cluster", Replaced(OwnWorld(), R"("register": 22,)",
                                                 R"("register": 22, "unreachable": true,)"))
            .out;
    EXPECT_THAT(Block(cluster, "prepare"),
                HasSubstr("{lunuuid:\\\\UNC-NT_svmx-cifs\\\\docs,type:unc}\n"
                          "      state 2 prepare failed\n      error 62005: "));
    EXPECT_THAT(FailuresWithoutReason(cluster), ::testing::IsEmpty());
    const std::string filer =
        DemoOver("unreachable-filer", Replaced(OwnWorld(), R"("register": 21,)",
                                               R"("register": 21, "unreachable": true,)"))
            .out;
    EXPECT_THAT(Block(filer, "prepare"), HasSubstr("      error 60521: Connection failed."));
    EXPECT_THAT(FailuresWithoutReason(filer), ::testing::IsEmpty());
}

// A reverted file is shown by a short piece of its contents and its size, not in full.
TEST(DemoOutput, RevertShowsAShortPieceAndTheSize) {
    const std::string big(100000, 'x');
    const Outcome run = DemoOver(
        "big-file",
        Replaced(
            OwnWorld(), R"({ "name": "home", "aggregate": "aggr0",)",
            R"({ "name": "home", "aggregate": "aggr0", "files": [ { "path": "/big.bin", "contents": ")" +
                big + R"(" } ],)"));
    const std::string revert = Block(run.out, "revert");
    EXPECT_THAT(revert, HasSubstr("volume nas1:home, /big.bin: holds the backed-up \"xxxx"));
    EXPECT_THAT(revert, HasSubstr("...\" (100000 bytes) again"));
    for (const std::string &line : Lines(revert))
        EXPECT_LT(line.size(), 300u) << line.substr(0, 200);
}

// A file the plug-in refuses to revert shows the reason kdso_fileRevert gave on its item.
TEST(DemoOutput, FileNotRestoredShowsThePluginsReason) {
    const Outcome run = DemoOver("file-refused", Replaced(ReadFile(KDSO_EXAMPLE_WORLD),
                                                          R"("path": "/projects/plan.docx")",
                                                          R"("path": "/projects/./plan.docx")"));
    const std::string revert = Block(run.out, "revert");
    EXPECT_THAT(revert, HasSubstr("kdso_fileRevert projects/./plan.docx\n"
                                  "      state 2 file not restored"));
    EXPECT_THAT(revert,
                HasSubstr("error 60513: Error:Refused to revert file:[projects/./plan.docx]"));
}

// Long names widen their column: every row's cells start where the heading's do.
TEST(DemoOutput, ReportColumnsStayAlignedForLongNames) {
    const std::string longName = "archive_of_the_finance_department_quarterly_reports_2026";
    const Outcome run =
        DemoOver("long-names", Replaced(OwnWorld(), R"({ "name": "home", "aggregate": "aggr0",)",
                                        R"({ "name": ")" + longName + R"(", "aggregate": "aggr0" },
        { "name": "home", "aggregate": "aggr0",)"));
    const std::vector<std::string> lines = Lines(Block(run.out, "report"));
    std::size_t heading = 0;
    while (heading < lines.size() && lines[heading].find("   array  volume") != 0)
        ++heading;
    ASSERT_LT(heading, lines.size()) << run.out;
    const std::size_t pool = lines[heading].find("pool");
    const std::size_t status = lines[heading].find("status");
    std::size_t rows = 0;
    bool sawLongName = false;
    for (std::size_t i = heading + 1; i < lines.size() && !lines[i].empty(); ++i, ++rows) {
        const std::string &row = lines[i];
        sawLongName = sawLongName || row.find(longName) != std::string::npos;
        ASSERT_GT(row.size(), status) << row;
        EXPECT_EQ(' ', row[pool - 1]) << row;
        EXPECT_NE(' ', row[pool]) << row;
        EXPECT_EQ(' ', row[status - 1]) << row;
        EXPECT_NE(' ', row[status]) << row;
    }
    EXPECT_GE(rows, 3u);
    EXPECT_TRUE(sawLongName);
}

// --real-sleep is in force while the plug-in runs (the world is reset before it is set).
TEST(DemoOutput, RealSleepIsInForce) {
    const Outcome real = DemoOver("real-sleep", OwnWorld(), "--real-sleep");
    EXPECT_EQ(0, real.exitCode) << real.err;
    EXPECT_THAT(real.out, HasSubstr(" waits, sleeping for real (--real-sleep)\n"));
    const Outcome simulated = DemoOver("virtual-sleep", OwnWorld());
    EXPECT_THAT(simulated.out, HasSubstr(" waits, on the simulated clock (no real sleep)\n"));
}

namespace {

// The summary's items column, by phase.
std::map<std::string, int> SummaryItems(const std::string &out) {
    std::map<std::string, int> items;
    const std::vector<std::string> lines = Lines(Block(out, "summary"));
    for (const std::string &line : lines) {
        std::istringstream row(line);
        std::string phase, result, count;
        row >> phase >> result;
        if (result == "not")
            row >> result; // "not called"
        if (row >> count && phase != "phase" && !count.empty() &&
            count.find_first_not_of("0123456789") == std::string::npos)
            items[phase] = std::stoi(count);
    }
    return items;
}

} // namespace

// The summary counts the items of each phase, not the lines of its block: the relationships
// released as an administrator would, and a line that says why nothing was asked, are none.
TEST(DemoOutput, SummaryCountsItemsNotLines) {
    const std::map<std::string, int> embedded = SummaryItems(DefaultDemo().out);
    EXPECT_EQ(6, embedded.at("delete")) << "5 deleted, 1 not asked";
    EXPECT_EQ(6, embedded.at("reconcile"));
    EXPECT_EQ(6, embedded.at("backup"));
    EXPECT_EQ(3, embedded.at("revert")) << "2 items and a file";
    EXPECT_EQ(0, SummaryItems(DemoOver("own", OwnWorld()).out).at("replicate"));
}

// The administrator's removal for the reconcile takes no snapshot that a relationship holds
// without releasing the relationship first, as the array wants, and says so; the deletion
// then releases only those left. Over a world without relationships nothing is released.
TEST(DemoOutput, ReconcileReleasesTheRelationshipOfTheSnapshotItRemoves) {
    const Outcome run = DefaultDemo();
    const std::string reconcile = Block(run.out, "reconcile");
    const std::string release = "   svm2:vol_cifs -> svm_dr:vol_cifs_dst\n"
                                "      state 0 -  relationship released on the array before the "
                                "administrator removed its base snapshot\n";
    const std::string removed =
        "{lunuuid:\\\\UNC-NT_svm2\\\\share1,type:unc}\n      state 24 not on "
        "the array  no longer on the array (removed on the array behind "
        "the plug-in's back)\n";
    EXPECT_THAT(reconcile, HasSubstr(release));
    EXPECT_THAT(reconcile, HasSubstr(removed));
    EXPECT_LT(reconcile.find(release), reconcile.find(removed)) << "released before";
    const std::string deletion = Block(run.out, "delete");
    EXPECT_THAT(deletion, Not(HasSubstr("svm2:vol_cifs -> ")));
    EXPECT_THAT(deletion, HasSubstr("   filer7:vol7b -> filer7dr:vol7b_dst\n"
                                    "      state 0 -  relationship released on the array before "
                                    "the deletion\n"));

    const std::string own = Block(DemoOver("own", OwnWorld()).out, "reconcile");
    EXPECT_THAT(own, HasSubstr("(removed on the array behind the plug-in's back)"));
    EXPECT_THAT(own, Not(HasSubstr("relationship released")));
}

namespace {

// The demo over the own world with the test plug-in (see fake/FakePlugin.cpp for its plan).
Outcome FakeDemo() {
    return DemoOver("fake", OwnWorld(), std::string("--plugin '") + KDSO_FAKE_PLUGIN + "'");
}

// A failure the phase set with only an earlier phase's code on the item, and a LUN request
// left running: each has the note that the plug-in gave no reason. An item whose failure was
// set before keeps only the mark of the earlier code.
TEST(DemoOutput, FailureWithOnlyAnEarlierCodeSaysThePluginGaveNoReason) {
    const Outcome run = FakeDemo();
    const std::string note = "      (the plug-in gave no error code or reason)\n";
    EXPECT_THAT(Block(run.out, "backup"),
                HasSubstr("{lunuuid:\\/vol\\/home,type:nfs,targethostname:nas1}\n"
                          "      state 6 snap failed\n"
                          "      error 7 left from the prepare phase\n" +
                          note));
    EXPECT_THAT(Block(run.out, "provision"),
                HasSubstr("   kdso_createLUNs lun_prov\n      state 1 creating\n" + note));
    for (const char *phase : {"unmount", "reconcile"}) {
        const std::string block = Block(run.out, phase);
        EXPECT_THAT(block, HasSubstr("      state 6 snap failed  not asked: "));
        EXPECT_THAT(block, Not(HasSubstr(note))) << phase;
    }
    EXPECT_THAT(FailuresWithoutReason(run.out), ::testing::IsEmpty());
}

// The helper that guards the rule above catches each way of breaking it.
TEST(DemoOutput, FailuresWithoutReasonCatchesEachSilentFailure) {
    const std::string set = "\n== backup\n   item\n      state 6 snap failed\n"
                            "      error 7 left from the prepare phase\n";
    const std::string before = "\n== prepare\n   item\n      state 6 snap failed\n"
                               "      error 7: why\n";
    EXPECT_EQ(1u, FailuresWithoutReason(set).size());
    EXPECT_EQ(1u, FailuresWithoutReason("\n   req\n      state 1 creating\n   result 1").size());
    EXPECT_TRUE(FailuresWithoutReason(before + set).empty()) << "a failure set before";
    EXPECT_TRUE(
        FailuresWithoutReason(set + "      (the plug-in gave no error code or reason)\n").empty());
}

// A check on a block that is missing fails the test instead of passing for nothing.
TEST(DemoOutput, MissingBlockFailsTheTest) {
    EXPECT_NONFATAL_FAILURE(Block("\n== backup (x)\n   result 0\n", "mount"),
                            "no block headed \"== mount\"");
    EXPECT_EQ("\n== mount (x)\n", Block("\n== mounted\n\n== mount (x)\n", "mount"));
}

// The share a CIFS mount looks for lies in the clone of the volume that holds the source
// share: a volume whose junction merely starts like the share's path ("/docs" before
// "/docsarchive/x") is not it.
TEST(DemoOutput, CifsMountFindsTheVolumeThatHoldsTheShare) {
    const Outcome run =
        DemoOver("docsarchive",
                 Replaced(OwnWorld(), R"({ "name": "docs", "aggregate": "a1", "junction": "/docs",
                       "shares": [ { "name": "docs", "path": "/docs" } ] })",
                          R"({ "name": "docsarchive", "aggregate": "a1", "junction": "/docsarchive",
                       "shares": [ { "name": "docs", "path": "/docsarchive/x" } ] },
                     { "name": "docs", "aggregate": "a1", "junction": "/docs" })"));
    EXPECT_EQ(0, run.exitCode) << run.out << run.err;
    EXPECT_THAT(
        Block(run.out, "mount"),
        HasSubstr(
            "{lunuuid:\\\\UNC-NT_svmx-cifs\\\\docs,type:unc}\n      state 12 mounted  share "));
}

// A reconcile that set a code on an item did not check its snapshot: it does not say that it
// found it.
TEST(DemoOutput, ReconcileWithANewCodeSaysNotChecked) {
    const std::string reconcile = Block(FakeDemo().out, "reconcile");
    EXPECT_THAT(reconcile, HasSubstr("      state 5 snapped  not checked\n"
                                     "      error 9: the array did not answer\n"));
    EXPECT_THAT(reconcile, Not(HasSubstr("found on the array")));
}

// A phase with nothing to ask is not called: its block and the summary say so, not a result.
TEST(DemoOutput, PhaseWithNoItemsIsNotCalled) {
    const Outcome run = FakeDemo();
    const std::string unmount = Block(run.out, "unmount");
    EXPECT_THAT(unmount, HasSubstr("\n   not called: no items; array calls 0, connects 0\n"));
    EXPECT_THAT(unmount, Not(HasSubstr("   result ")));
    EXPECT_THAT(Block(run.out, "summary"), HasSubstr("\n   unmount    not called      3 "));

    // Over a world file there is no relationship to replicate over; the run still returns 0.
    const Outcome own = DemoOver("own", OwnWorld());
    EXPECT_EQ(0, own.exitCode) << own.err;
    EXPECT_THAT(Block(own.out, "replicate"),
                HasSubstr("\n   not called: no relationship to replicate over; array calls 0"));
    EXPECT_THAT(Block(own.out, "summary"), HasSubstr("\n   replicate  not called "));
    EXPECT_THAT(Block(own.out, "summary"), HasSubstr("\n   backup              0 "));
}

// Items whose backup made no snapshot are not asked about by the replication, and say so.
TEST(DemoOutput, ReplicationSaysWhichItemsItDidNotAsk) {
    const Outcome gone = DemoOver("gone", Replaced(OwnWorld(), R"("path": "/vol/home", "rwHosts")",
                                                   R"("path": "/vol/gone", "rwHosts")"));
    EXPECT_THAT(Block(gone.out, "replicate"),
                HasSubstr("{lunuuid:\\/vol\\/home,type:nfs,targethostname:nas1}\n"
                          "      state 2 prepare failed  not asked: the backup made no snapshot "
                          "of it\n"));
}

} // namespace
