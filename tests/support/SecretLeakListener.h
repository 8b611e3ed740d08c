// Resets the simulated world before each test and, after it, looks for the passwords of the
// world, and those the test watches, in the captured log lines and in the texts the host
// objects received. The test fails when it finds one.
//
// What counts as a leak:
//   - The whole password, of any length, anywhere in a text. A password shorter than
//     kShortestPiece characters is looked for only as a whole, so it must never appear at all.
//   - A piece of a password: a stretch of kShortestPiece or more of its characters in a row,
//     found in a text as written (letter case included), unless it is excused. A stretch is
//     judged as a whole, as long as it runs at the place it was found: if "vm1-pa" stands in a
//     text, that is what must be excused, not its part "svm1".
// Test passwords are built from the world's names and from common words ("svm1-pass-1" for
// vserver svm1, "Cluster-Pass-1", "Vserver-Pass-2"), which the plug-in also writes, so a
// stretch is excused when it
//   - is made of letters only ("Cluster", "Vserver", "pass"): a word, not a piece that could
//     only have come from the password; or
//   - runs on inside a longer word of the text at either end, the text's word continuing past
//     it with a letter or digit ("erver" in "DetermineFileServer", "luster-" in
//     "cluster-mode"): a word of the plug-in's own, not a value put into the text; or
//   - occurs, letter case aside, in one of the public texts: the names of the world's
//     systems, aliases, nodes, aggregates, vservers, interfaces, volumes, qtrees, LUNs,
//     shares, initiator groups, export policies, servers and ESX hosts, their addresses,
//     initiators and target names, every login name, the registered entries' names, vservers
//     and unique ids, the machine's names, the texts a test declares public next to a
//     password it watches (WatchSecret), and the texts the plug-in writes around a masked
//     value: the keys of the array-info string and of the host identifier, as they stand in
//     them (MaskWords: "{hostid:", ",hostPassword:", ",engineName:", "{vcname:",
//     ",clusterId:", ",password:", ...).
// What stays is what a leak looks like: a stretch holding a digit or a separator that stands
// on its own or next to a separator ("[ass-1]", "ClusterName [S3CRET]", "*****ss-1"). Not
// reported, by these rules: a piece of letters only, and a piece glued to a longer word of
// the text; the whole password always is.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kdtest {

class SecretLeakListener : public ::testing::EmptyTestEventListener {
  public:
    void OnTestStart(const ::testing::TestInfo &) override;
    void OnTestEnd(const ::testing::TestInfo &) override;
};

// The fewest characters in a row that count as a piece of a password.
constexpr std::size_t kShortestPiece = 4;

// The texts the plug-in writes around a masked value.
const std::vector<std::string> &MaskWords();

// Adds a password the world does not know (one inside a host identifier, say) to those
// checked after the current test, with the texts around it that are public (the rest of
// the host identifier).
void WatchSecret(const std::string &secret,
                 const std::vector<std::string> &publicAround = std::vector<std::string>());

// The texts in which a secret must never appear (log tags and lines, host reports, error
// texts).
std::vector<std::string> TextsWrittenDuringTest();

// The world's public texts (see above), without the mask words.
std::vector<std::string> PublicTextsOfWorld();

struct Leak {
    std::string secret; // empty: nothing found
    std::string piece;  // what of it was found (the whole secret, or a longest stretch)
    std::size_t text = 0;
};

// The first leak of any secret in the texts, pieces that occur in a public text (or in a
// mask word) excused.
Leak FindLeak(const std::vector<std::string> &secrets, const std::vector<std::string> &texts,
              const std::vector<std::string> &publicTexts);

} // namespace kdtest
