#include "SecretLeakListener.h"

#include "kd/EvDebug.h"
#include "kd/EvEvent.h"
#include "sim/World.h"

namespace kdtest {

void SecretLeakListener::OnTestStart(const ::testing::TestInfo &) {
    sim::ResetWorld();
    kdlog::SetLogFile(std::string()); // tests read the capture; no log file
    kdlog::ClearCapture();
    kdevent::Clear();
}

std::vector<std::string> TextsWrittenDuringTest() {
    std::vector<std::string> texts;
    for (const kdlog::Line &line : kdlog::Captured()) {
        texts.push_back(line.tag);
        texts.push_back(line.text);
    }
    sim::Lock lock(sim::WorldMutex());
    const std::vector<std::string> &received = sim::TheWorld().product.receivedTexts;
    texts.insert(texts.end(), received.begin(), received.end());
    return texts;
}

std::string FindLeakedSecret(const std::vector<std::string> &secrets,
                             const std::vector<std::string> &texts) {
    for (const std::string &secret : secrets) {
        if (secret.size() < kShortestCheckedSecret)
            continue;
        for (const std::string &text : texts)
            if (text.find(secret) != std::string::npos)
                return secret;
    }
    return std::string();
}

void SecretLeakListener::OnTestEnd(const ::testing::TestInfo &) {
    const std::string leaked = FindLeakedSecret(sim::KnownSecrets(), TextsWrittenDuringTest());
    if (!leaked.empty())
        ADD_FAILURE() << "a password of the world appears in a log line or host report ("
                      << leaked.size() << " characters)";
}

} // namespace kdtest
