// Splitting the replication metadata that preparation stores and the run reads.
#include "replication/ReplicationMetadata.h"

#include <gtest/gtest.h>

namespace {

// The text is server|destination|source|guid|constituent|, and a field counts only when its bar
// follows. So "svmB|svmB:v_dst" yields the server but no destination, and the parse reports false.
// Fields read before the break are kept.
TEST(ReplicationMetadata, SplitTable) {
    struct Case {
        std::string text;
        bool complete;
        std::string server, dst, src, guid;
        bool constituent;
        // Filled only for a constituent, as the server name with a colon: svmB gives "svmB:". The
        // word has to be "true" in lower case; "TRUE" parses completely but leaves the flag false.
        std::string svmDrTarget;
    } cases[] = {
        {"svmB|svmB:v_dst|svmA:v|g1|false|", true, "svmB", "svmB:v_dst", "svmA:v", "g1", false, ""},
        {"svmB|svmB:v_dst|svmA:v|g1|true|", true, "svmB", "svmB:v_dst", "svmA:v", "g1", true,
         "svmB:"},
        {"svmB|svmB:v_dst|svmA:v|g1|TRUE|", true, "svmB", "svmB:v_dst", "svmA:v", "g1", false, ""},
        // The constituent field is not terminated: four fields read, the flag stays false.
        {"svmB|svmB:v_dst|svmA:v|g1|true", false, "svmB", "svmB:v_dst", "svmA:v", "g1", false, ""},
        {"svmB|svmB:v_dst", false, "svmB", "", "", "", false, ""},
        {"", false, "", "", "", "", false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // New for each row, so that a field the parser leaves alone is seen as empty and not as
        // the last row's value.
        _NAReplicationInfo transfer;
        std::string server;
        EXPECT_EQ(c.complete, ParseReplicationMetaData(c.text, transfer, server, 1));
        EXPECT_EQ(c.server, server);
        EXPECT_EQ(c.dst, transfer.sDstPath);
        EXPECT_EQ(c.src, transfer.sSrcPath);
        EXPECT_EQ(c.guid, transfer.sVersionGUID);
        EXPECT_EQ(c.constituent, transfer.bIsSVMDRConstituent);
        EXPECT_EQ(c.svmDrTarget, transfer.sSVMDRTargetPath);
    }
}

} // namespace
