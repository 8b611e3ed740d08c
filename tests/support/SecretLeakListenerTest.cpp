/*
 * Checks the leak search on fixed secrets and texts, then the two sources it draws on: the public
 * texts gathered from a built world, and the texts written so far in a test. The table cases need
 * no world, since FindLeak works only on its arguments and the built-in mask words.
 */
#include "SecretLeakListener.h"

#include "sim/Builder.h"

#include <gtest/gtest.h>

namespace {

using kdtest::FindLeak;

struct LeakCase {
    const char *name;
    std::vector<std::string> secrets;
    std::string text;
    std::string piece; // what is found; empty: no leak
};

class PasswordPieces : public ::testing::TestWithParam<LeakCase> {};

TEST_P(PasswordPieces, FoundUnlessPublic) {
    const LeakCase &c = GetParam();
    const std::vector<std::string> publicTexts = {"svm1", "svm1-nfs", "c1", "vsadmin", "admin"};
    const kdtest::Leak leak = FindLeak(c.secrets, {"first text", c.text}, publicTexts);
    EXPECT_EQ(leak.piece, c.piece);
    if (!c.piece.empty()) {
        // Index 0 is the harmless "first text", so 1 shows that the search went past it and
        // reported the right text.
        EXPECT_EQ(leak.text, 1u);
        EXPECT_NE(std::find(c.secrets.begin(), c.secrets.end(), leak.secret), c.secrets.end());
    }
}

// Two cases differ by one letter. The secret "xsvm1-nfsy" shares "svm1-nfs" with the first text,
// which is a public name and excused; the second text extends the stretch to "svm1-nfsy", which no
// public text holds, so it is reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordPieces,
    ::testing::Values(
        LeakCase{"Whole", {"abc", "Secret-pw9"}, "login[admin] pw Secret-pw9.", "Secret-pw9"},
        LeakCase{"Tail", {"svm1-pass-1"}, "ClusterName [ass-1]", "ass-1"},
        LeakCase{"Head", {"svm1-pass-1"}, "pw [svm1-p]", "svm1-p"},
        LeakCase{"PublicNameAlone", {"svm1-pass-1"}, "vserver [svm1] lif svm1-nfs", ""},
        LeakCase{"MaskWordsAreNoPiece", {"svm1-pass-1"}, "hostPassword:****** Password:", ""},
        LeakCase{"KeysAroundAMaskAreNoPiece", {"q7,clusterId:S3CRET"}, "{a:b,clusterId:c7}", ""},
        LeakCase{"PublicLetterCaseAside", {"Svm1-Pass-4"}, "on SVM1 as vsadmin, password:", ""},
        LeakCase{"CaseOfTheTextCounts", {"Svm1-Pass-4"}, "1-PASS", ""},
        LeakCase{"ThreeCharactersAreNoPiece", {"svm1-pass-1"}, "s-1 and 1-p", ""},
        LeakCase{"ShortPasswordWhole", {"pw"}, "the pw is", "pw"},
        LeakCase{"ShortPasswordEvenInAWord", {"abc"}, "abcd", "abc"},
        LeakCase{"PublicPasswordStillWhole", {"svm1"}, "[svm1]", "svm1"},
        LeakCase{"LongestStretchJudged", {"xsvm1-nfsy"}, "lif svm1-nfs", ""},
        LeakCase{"LongerThanAnyName", {"xsvm1-nfsy"}, "lif svm1-nfsy", "svm1-nfsy"},
        LeakCase{"EmptySecret", {""}, "anything", ""}),
    [](const ::testing::TestParamInfo<LeakCase> &info) { return info.param.name; });

TEST(PublicTextsOfWorld, HoldNamesAndLoginsNotPasswords) {
    sim::Builder()
        .Cluster("c1")
        .Address("10.7.0.1")
        .Login("admin", "c1-pass-1")
        .Vserver("svm1")
        .Login("vsadmin", "svm1-pass-1")
        .Lif("svm1-nfs", "10.7.1.1", sim::Role::Nfs)
        .Volume("vol1")
        .Register(11);
    const std::vector<std::string> texts = kdtest::PublicTextsOfWorld();
    for (const char *name : {"c1", "10.7.0.1", "admin", "svm1", "vsadmin", "svm1-nfs", "vol1"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), name), texts.end()) << name;
    // "pass-1" ends both passwords built above. A password among the public texts would excuse
    // each of its own pieces, and only the whole password would still be found.
    for (const std::string &text : texts) {
        EXPECT_EQ(text.find("pass-1"), std::string::npos) << text;
    }
}

TEST(SecretLeakListener, WatchedSecretsAreChecked) {
    kdtest::WatchSecret("Esx-Pass-77");
    // The listener itself judges at the end of the test; here the watched password stays out
    // of every text, and a text that holds it would be found.
    EXPECT_EQ(FindLeak({"Esx-Pass-77"}, kdtest::TextsWrittenDuringTest(), {}).piece, "");
    // With no public texts given, only the mask words and the word rules can excuse a piece.
    // "ss-77" has digits and follows a '*', so it is reported.
    EXPECT_EQ(FindLeak({"Esx-Pass-77"}, {"[***ss-77]"}, {}).piece, "ss-77");
}

} // namespace
