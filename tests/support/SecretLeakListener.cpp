#include "SecretLeakListener.h"

#include "kd/EvDebug.h"
#include "kd/EvEvent.h"
#include "sim/World.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>

namespace kdtest {

const std::vector<std::string> &MaskWords() {
    static const std::vector<std::string> words = [] {
        const char *const keys[] = {"hostid",     "vServer", "hostFlags",    "hostOption",
                                    "uniqueId",   "arrayId", "hostUserName", "hostPassword",
                                    "engineName", "vcname",  "esxname",      "vmkernel",
                                    "clusterId",  "password"};
        std::vector<std::string> list;
        for (const char *key : keys) {
            list.push_back(std::string("{") + key + ":");
            list.push_back(std::string(",") + key + ":");
        }
        return list;
    }();
    return words;
}

namespace {

std::mutex &WatchedMutex() {
    static std::mutex mutex;
    return mutex;
}

struct Watch {
    std::vector<std::string> secrets;
    std::vector<std::string> publicTexts; // declared public next to them
};

Watch &Watched() {
    static Watch watched;
    return watched;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The public texts and the mask words, letter case aside.
class PublicTexts {
  public:
    explicit PublicTexts(const std::vector<std::string> &texts) {
        for (const std::string &text : texts)
            Add(text);
        for (const std::string &word : MaskWords())
            Add(word);
    }

    bool Hold(const std::string &piece) const {
        return joined_.find(Lower(piece)) != std::string::npos;
    }

  private:
    void Add(const std::string &text) {
        joined_ += Lower(text);
        joined_ += '\0';
    }

    std::string joined_;
};

bool IsWordCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

bool LettersOnly(const std::string &piece) {
    return std::all_of(piece.begin(), piece.end(),
                       [](unsigned char c) { return std::isalpha(c) != 0; });
}

// A stretch that a word of the text runs on past, at either end: the text's own word
// ("DetermineFileServer", "cluster-mode") rather than a value put into it.
bool InsideAWord(const std::string &text, std::size_t at, std::size_t length) {
    const std::size_t end = at + length;
    const bool before = at > 0 && IsWordCharacter(text[at - 1]) && IsWordCharacter(text[at]);
    const bool after =
        end < text.size() && IsWordCharacter(text[end]) && IsWordCharacter(text[end - 1]);
    return before || after;
}

// The stretch piece, found in text at at, tells nothing of the password.
bool Excused(const std::string &piece, const std::string &text, std::size_t at,
             const PublicTexts &publicTexts) {
    return LettersOnly(piece) || InsideAWord(text, at, piece.size()) || publicTexts.Hold(piece);
}

// One secret, with the positions of each of its characters.
class Secret {
  public:
    explicit Secret(const std::string &text) : text_(text) {
        for (std::size_t i = 0; i < text.size(); ++i)
            at_[static_cast<unsigned char>(text[i])].push_back(i);
    }

    const std::string &Text() const { return text_; }

    // What of the secret stands in text and is not excused: the whole secret, or a longest
    // stretch of at least kShortestPiece characters that no public text holds. Empty when
    // nothing does.
    std::string FoundIn(const std::string &text, const PublicTexts &publicTexts) const {
        if (text.find(text_) != std::string::npos)
            return text_;
        if (text_.size() < kShortestPiece)
            return std::string();
        for (std::size_t j = 0; j + kShortestPiece <= text.size(); ++j) {
            for (std::size_t i : at_[static_cast<unsigned char>(text[j])]) {
                if (i > 0 && j > 0 && text[j - 1] == text_[i - 1])
                    continue; // inside a stretch that started earlier
                const std::size_t length = StretchAt(i, text, j);
                if (length < kShortestPiece)
                    continue;
                const std::string piece = text_.substr(i, length);
                if (!Excused(piece, text, j, publicTexts))
                    return piece;
            }
        }
        return std::string();
    }

  private:
    // How many characters of the secret from i on stand in text from j on.
    std::size_t StretchAt(std::size_t i, const std::string &text, std::size_t j) const {
        std::size_t length = 0;
        while (i + length < text_.size() && j + length < text.size() &&
               text_[i + length] == text[j + length])
            ++length;
        return length;
    }

    std::string text_;
    std::array<std::vector<std::size_t>, 256> at_;
};

std::vector<std::string> SecretsToCheck() {
    std::vector<std::string> secrets = sim::KnownSecrets();
    std::lock_guard<std::mutex> lock(WatchedMutex());
    for (const std::string &secret : Watched().secrets)
        if (std::find(secrets.begin(), secrets.end(), secret) == secrets.end())
            secrets.push_back(secret);
    return secrets;
}

std::vector<std::string> PublicTextsToExcuse() {
    std::vector<std::string> texts = PublicTextsOfWorld();
    std::lock_guard<std::mutex> lock(WatchedMutex());
    texts.insert(texts.end(), Watched().publicTexts.begin(), Watched().publicTexts.end());
    return texts;
}

// The text with every stretch of the secret (kShortestPiece or more characters, or the whole
// of a shorter one) blanked out, so that the failure message shows where without showing it.
std::string Blanked(std::string text, const std::string &secret) {
    const std::size_t shortest = std::min(kShortestPiece, secret.size());
    std::vector<bool> covered(text.size(), false);
    for (std::size_t j = 0; j < text.size(); ++j)
        for (std::size_t i = 0; i < secret.size(); ++i) {
            std::size_t length = 0;
            while (i + length < secret.size() && j + length < text.size() &&
                   secret[i + length] == text[j + length])
                ++length;
            if (length >= shortest)
                std::fill(covered.begin() + static_cast<std::ptrdiff_t>(j),
                          covered.begin() + static_cast<std::ptrdiff_t>(j + length), true);
        }
    for (std::size_t j = 0; j < text.size(); ++j)
        if (covered[j])
            text[j] = '#';
    return text;
}

} // namespace

void WatchSecret(const std::string &secret, const std::vector<std::string> &publicAround) {
    if (secret.empty())
        return;
    std::lock_guard<std::mutex> lock(WatchedMutex());
    Watched().secrets.push_back(secret);
    Watched().publicTexts.insert(Watched().publicTexts.end(), publicAround.begin(),
                                 publicAround.end());
}

void SecretLeakListener::OnTestStart(const ::testing::TestInfo &) {
    sim::ResetWorld();
    kdlog::SetLogFile(std::string()); // tests read the capture; no log file
    kdlog::ClearCapture();
    kdevent::Clear();
    std::lock_guard<std::mutex> lock(WatchedMutex());
    Watched() = Watch();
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

Leak FindLeak(const std::vector<std::string> &secrets, const std::vector<std::string> &texts,
              const std::vector<std::string> &publicTexts) {
    const PublicTexts excused(publicTexts);
    for (const std::string &text : secrets) {
        if (text.empty())
            continue;
        const Secret secret(text);
        for (std::size_t t = 0; t < texts.size(); ++t) {
            const std::string piece = secret.FoundIn(texts[t], excused);
            if (!piece.empty())
                return Leak{text, piece, t};
        }
    }
    return Leak();
}

void SecretLeakListener::OnTestEnd(const ::testing::TestInfo &) {
    const std::vector<std::string> texts = TextsWrittenDuringTest();
    const Leak leak = FindLeak(SecretsToCheck(), texts, PublicTextsToExcuse());
    if (leak.secret.empty())
        return;
    ADD_FAILURE() << "a password of the world appears in a log line or host report: "
                  << (leak.piece == leak.secret ? "all " : "a piece of ") << leak.piece.size()
                  << " of its " << leak.secret.size() << " characters, in (shown as '#') ["
                  << Blanked(texts[leak.text], leak.secret) << "]";
}

} // namespace kdtest
