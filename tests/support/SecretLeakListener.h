// Resets the simulated world before each test and, after it, looks for every password the
// world knows in the captured log lines and in the texts the host objects received.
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

// Passwords shorter than this are too common as substrings to be told apart from text.
constexpr std::size_t kShortestCheckedSecret = 4;

// The texts in which a secret must never appear (log lines, host reports, error texts).
std::vector<std::string> TextsWrittenDuringTest();

// The first secret found in the texts, or empty.
std::string FindLeakedSecret(const std::vector<std::string> &secrets,
                             const std::vector<std::string> &texts);

} // namespace kdtest
