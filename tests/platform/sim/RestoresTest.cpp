// What the restores do to a volume's data when the snapshot holds, or lacks, what is named.
#include "sim/Restores.h"

#include <gtest/gtest.h>

namespace {

// Volume v with /d/a "now", /d/new "made later", /top "top" and LUN /vol/v/q/l "lun-now";
// snapshot s with /d/a "then", /top "top-then" and LUN /vol/v/q/l "lun-then".
struct Fixture {
    Fixture() {
        volume.name = "v";
        volume.files = {{"/d/a", "now"}, {"/d/new", "made later"}, {"/top", "top"}};
        sim::Lun lun;
        lun.path = "/vol/v/q/l";
        lun.contents = "lun-now";
        lun.online = true;
        volume.luns.push_back(lun);
        snapshot.name = "s";
        snapshot.files = {{"/d/a", "then"}, {"/top", "top-then"}};
        lun.contents = "lun-then";
        snapshot.luns.push_back(lun);
    }
    sim::Volume volume;
    sim::Snapshot snapshot;
};

TEST(Restores, ADirectoryTheSnapshotLacksKeepsItsLiveFiles) {
    for (const char *inside : {"/newdir", "/d/new", "/q", "/to"}) {
        SCOPED_TRACE(inside);
        Fixture f;
        f.volume.files["/newdir/a.txt"] = "live";
        const sim::FileTree before = f.volume.files;
        std::string error;
        EXPECT_FALSE(sim::RestoreFromSnapshot(f.snapshot, "v", f.volume, inside, error));
        EXPECT_EQ("Snapshot [s] holds nothing at [" + std::string(inside) + "]", error);
        EXPECT_EQ(before, f.volume.files);
        EXPECT_EQ("lun-now", f.volume.luns.at(0).contents);
    }
}

TEST(Restores, ADirectoryComesBackAsTheSnapshotHoldsIt) {
    Fixture f;
    std::string error;
    ASSERT_TRUE(sim::RestoreFromSnapshot(f.snapshot, "v", f.volume, "/d", error)) << error;
    EXPECT_EQ((sim::FileTree{{"/d/a", "then"}, {"/top", "top"}}), f.volume.files);
}

TEST(Restores, TheSingleFileRestoreTakesFilesAndLunsOnly) {
    // What comes back of the snapshot: /top's contents, or the LUN's (which is left offline
    // until it is brought back); nothing else of the volume changes.
    struct Case {
        const char *inside;
        bool restored;
        bool directoryOnly;
        bool topRestored;
        bool lunRestored;
    } cases[] = {
        {"/top", true, false, true, false}, {"/q/l", true, false, false, true},
        {"/d", false, true, false, false},  {"/q", false, true, false, false},
        {"", false, false, false, false},   {"/d/new", false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.inside);
        Fixture f;
        const sim::FileTree before = f.volume.files;
        EXPECT_EQ(c.directoryOnly, sim::IsDirectoryOnly(f.snapshot, "v", c.inside));
        std::string error;
        EXPECT_EQ(c.restored,
                  sim::RestoreFileFromSnapshot(f.snapshot, "v", f.volume, c.inside, error));
        EXPECT_EQ(c.restored ? std::string()
                             : "Snapshot [s] holds nothing at [" + std::string(c.inside) + "]",
                  error);
        sim::FileTree expected = before;
        if (c.topRestored)
            expected["/top"] = "top-then";
        EXPECT_EQ(expected, f.volume.files);
        ASSERT_EQ(1u, f.volume.luns.size());
        EXPECT_EQ("/vol/v/q/l", f.volume.luns.at(0).path);
        EXPECT_EQ(c.lunRestored ? "lun-then" : "lun-now", f.volume.luns.at(0).contents);
        EXPECT_EQ(!c.lunRestored, f.volume.luns.at(0).online);
    }
}

} // namespace
