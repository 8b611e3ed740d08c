/*
 * Tests the plain records that the engine passes around and the predicate that finds one of them
 * in a list. The record tests fix the default values, what Clear resets and what a copy shares
 * with its source. The predicate tests fix which fields count for each element type, since
 * MatchStructElement is called with relationships, LUNs and volumes alike.
 */
#include "HostTestSupport.h"
#include "host/ArrayNameAndCreds.h"
#include "host/EngineRecords.h"
#include "host/MatchStructElement.h"

#include <algorithm>

namespace {

TEST(RecordsTest, ArrayEntryClearsAndIsEmptyWithoutNameLoginOrPassword) {
    _NAArrayNameAndCreds entry;
    entry.sArrayName = "filer1";
    entry.sUserName = "root";
    entry.sPassword = "Secret-pw4";
    EXPECT_FALSE(entry.IsEmpty());
    // Loops over pointers to members, so that each round blanks one field of a fresh copy. One
    // missing field of the three is enough for IsEmpty, even though the other two are filled.
    for (std::string _NAArrayNameAndCreds::*field :
         {&_NAArrayNameAndCreds::sArrayName, &_NAArrayNameAndCreds::sUserName,
          &_NAArrayNameAndCreds::sPassword}) {
        _NAArrayNameAndCreds missing = entry;
        (missing.*field).clear();
        EXPECT_TRUE(missing.IsEmpty());
    }

    entry.iControlHostId = 4;
    entry.eDFMType = DFM_TYPE_CMODE;
    entry.bPartnerActive = entry.bIsClusterInterface = true;
    entry.iClusterControlHostId = 3;
    entry.sPartnerPassword = "Secret-pw5";
    // Every field checked below, apart from the array name and password, was set to a non-default
    // value just before, so a field that Clear forgets shows up.
    entry.Clear();
    EXPECT_TRUE(entry.sArrayName.empty() && entry.sPassword.empty() &&
                entry.sPartnerPassword.empty());
    EXPECT_EQ(0, entry.iControlHostId);
    EXPECT_EQ(DFM_TYPE_NONE, entry.eDFMType);
    EXPECT_FALSE(entry.bPartnerActive || entry.bIsClusterInterface);
    EXPECT_EQ(0, entry.iClusterControlHostId);
}

TEST(RecordsTest, NewCloneIsTakenAsPreExisting) {
    const CloneInfo clone;
    // The default is true while bSuccess starts false, so code that creates a clone itself has to
    // set bCloneExisted to false explicitly.
    EXPECT_TRUE(clone.bCloneExisted);
    EXPECT_FALSE(clone.bSuccess);
    EXPECT_EQ(0, clone.iLunNumber);
    EXPECT_EQ(nullptr, clone.pSnapInfo);
}

TEST(RecordsTest, CopiedDeleteListsShareTheHostItems) {
    hostsim::SnapItem item;
    DeleteSnapFilerInfo filer;
    filer.stFilerCreds.sArrayName = "filer1";
    for (const char *snap : {"snap1", "snap2"}) {
        DeleteSnapNode node;
        node.sSnapName = snap;
        // Only the address is stored. The item must outlive the lists, and copies of a node point
        // to the same item.
        node.pSnapInfo = &item;
        node.vBackupInstanceIds = {1, 2};
        filer.vSnaps.push_back(node);
    }
    DeleteSnapDFMServerInfo server;
    server.vFilers.push_back(filer);

    const DeleteSnapDFMServerInfo copy = server;
    ASSERT_EQ(1u, copy.vFilers.size());
    ASSERT_EQ(2u, copy.vFilers[0].vSnaps.size());
    EXPECT_EQ("snap2", copy.vFilers[0].vSnaps[1].sSnapName);
    EXPECT_EQ(&item, copy.vFilers[0].vSnaps[1].pSnapInfo);
    // Emptying the source must not shorten the copy: the vectors are copied deeply, and only the
    // item pointer inside a node is shared.
    server.vFilers[0].vSnaps.clear();
    EXPECT_EQ(2u, copy.vFilers[0].vSnaps.size());
}

TEST(MatchStructElementTest, RelationshipDestinationIsCutAfterItsVolume) {
    struct Case {
        const char *path;
        const char *destination;
        bool matches;
    };
    // The destination is cut after its second component and then compared as a whole:
    // "/vol/vol1/qt1" becomes "/vol/vol1" and matches, while "/vol/vol10" stays as it is and does
    // not match "/vol/vol1". A path with fewer components is compared uncut. The name "any" plays
    // no part for relationships.
    const Case cases[] = {
        {"/vol/vol1", "/vol/vol1/qt1", true},
        {"/vol/vol1", "/vol/vol1", true},
        {"/svm1", "/svm1/vol1", false},
        {"/svm1/vol1", "/svm1/vol1", true},
        {"/vol/vol1", "/vol/vol10", false},
        {"vol", "vol", true},
        {"", "", true},
    };
    for (const Case &c : cases) {
        SVSMRelationshipInfo relationship;
        relationship.sDstPath = c.destination;
        EXPECT_EQ(c.matches, MatchStructElement("any", c.path)(relationship))
            << c.path << " against " << c.destination;
    }
}

TEST(MatchStructElementTest, VolumesNeedNameAndPathLunsOnlyThePath) {
    // An empty name is not a wildcard for volumes: it matches only a volume whose own name is
    // empty.
    const MatchStructElement noName("", "/vol/vol1/lun1");
    LunInfo_t lun;
    lun.sPath = "/vol/vol1/lun1";
    EXPECT_TRUE(noName(lun));

    VolumeInfo_t volume;
    volume.sName = "vol1";
    volume.sJunctionPath = "/vol/vol1/lun1";
    EXPECT_FALSE(noName(volume));
    volume.sName.clear();
    EXPECT_TRUE(noName(volume));

    // Element 0 stays blank and elements 1 and 2 both match, so the search must return the first
    // of the two. The differing sUUID has no influence, and the last check shows that names are
    // compared with regard to case.
    std::vector<VolumeInfo_t> volumes(3);
    volumes[1].sName = volumes[2].sName = "vol2";
    volumes[1].sJunctionPath = volumes[2].sJunctionPath = "/vol2";
    volumes[2].sUUID = "second";
    auto found = std::find_if(volumes.begin(), volumes.end(), MatchStructElement("vol2", "/vol2"));
    EXPECT_EQ(volumes.begin() + 1, found);
    EXPECT_FALSE(MatchStructElement("VOL2", "/vol2")(volumes[1]));
}

} // namespace
