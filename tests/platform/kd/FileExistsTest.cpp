/*
 * Compares two existence checks on real files: the plain one follows links and ignores
 * permissions, while the other also turns down links, directories and files of another user. The
 * fixture makes a temporary directory and remembers each path handed out, so that it can be
 * emptied before it is removed.
 */
#include "KdFixture.h"

#include "kd/KdUtil.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A private directory under /tmp, removed with everything in it.
class FileExistsTest : public KdTest {
  protected:
    void SetUp() override {
        // The override hides the base version, so the reset of world and logs has to be called
        // explicitly.
        KdTest::SetUp();
        char name[] = "/tmp/kd_files_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override {
        // rmdir works on an empty directory only, so the files go first. Paths that were never
        // created are in the list too, and their failed removal is ignored.
        for (const std::string &path : made)
            std::remove(path.c_str());
        rmdir(dir.c_str());
    }
    // Records the path for removal but creates nothing, which also makes it fit for links and
    // absent names.
    std::string Path(const std::string &name) {
        made.push_back(dir + "/" + name);
        return made.back();
    }
    std::string Touch(const std::string &name) {
        const std::string path = Path(name);
        std::FILE *file = std::fopen(path.c_str(), "w");
        if (file)
            std::fclose(file);
        return path;
    }
    std::string dir;
    std::vector<std::string> made;
};

TEST_F(FileExistsTest, ExistenceIsNotPermission) {
    const std::string plain = Touch("map.debug");
    chmod(plain.c_str(), 0); // unreadable still exists
    EXPECT_TRUE(KD_FileExists(plain.c_str()));
    EXPECT_TRUE(KD_FileExistsTrusted(plain.c_str()));
    EXPECT_FALSE(KD_FileExists(Path("absent.debug").c_str()));
    EXPECT_FALSE(KD_FileExistsTrusted(Path("absent.debug").c_str()));
    EXPECT_FALSE(KD_FileExists(nullptr));
    EXPECT_FALSE(KD_FileExistsTrusted(""));
}

TEST_F(FileExistsTest, TrustedRejectsLinksAndDirectories) {
    const std::string target = Touch("target");
    const std::string link = Path("unmap.debug");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_TRUE(KD_FileExists(link.c_str()));
    EXPECT_FALSE(KD_FileExistsTrusted(link.c_str()));

    // The link itself exists though its target does not, and it is still refused.
    const std::string dangling = Path("delete.debug");
    ASSERT_EQ(symlink((dir + "/nowhere").c_str(), dangling.c_str()), 0);
    EXPECT_FALSE(KD_FileExistsTrusted(dangling.c_str()));

    EXPECT_FALSE(KD_FileExistsTrusted(dir.c_str()));
}

TEST_F(FileExistsTest, TrustedRejectsAFileOfAnotherUser) {
    const std::string planted = Touch("revert.debug");
    const uid_t stranger = 54321;
    // A group of -1 leaves the group unchanged. Giving a file away normally needs root, so without
    // that right the test is skipped.
    if (chown(planted.c_str(), stranger, static_cast<gid_t>(-1)) != 0)
        GTEST_SKIP() << "changing a file's owner needs root";
    EXPECT_TRUE(KD_FileExists(planted.c_str()));
    // Ownership is measured against the effective user: run as root, 0 is not 54321 and the file
    // is refused.
    EXPECT_EQ(KD_FileExistsTrusted(planted.c_str()), geteuid() == stranger);
}

} // namespace
