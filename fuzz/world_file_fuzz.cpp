// Fuzz target for the run command's world file (the JSON document that describes a world).
//  - Loading any text is safe: it builds a world or refuses with a message that names the
//    source, and loading is a function of the text alone (the same text loaded into a reset
//    world gives the same answer, message and world).
//  - A message is short (its place takes a short piece per level of nesting, the rest is
//    bounded), and shows nothing of a password of the document, whatever its length: the
//    same document with a "password" value's letters, digits and signs changed (escapes
//    kept, same length, same place) gives the same message and log lines. (A password that
//    is also a key or another string value of the document is not judged: changing it
//    changes them too. The fuzzer is apt to build a password out of a message's own words,
//    "vol?nfs]: l" beside a refused volume name [vol?nfs]: such a message does not change
//    with the password, so it does not count as showing it.)
#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzRequire.h"
#include "WorldFile.h"
#include "WorldShape.h"
#include "kd/EvDebug.h"
#include "sim/World.h"
#include "json/kdjson.h"
#include "json/kdjson_parser.h"

namespace {

constexpr std::size_t kMaxInput = 16 * 1024;
constexpr std::size_t kMaxMessage = 1024;
constexpr std::size_t kMaxPlaceStep = 32; // "." and a key shown short, or "[index]"
const char *const kSource = "w.json";

struct Load {
    bool loaded = false;
    std::string error, shape;
    std::vector<kdlog::Line> lines;
};

Load LoadFresh(const std::string &text) {
    sim::ResetWorld();
    kdlog::ClearCapture();
    Load load;
    load.loaded = LoadWorldText(text, kSource, load.error);
    load.shape = WorldShape();
    load.lines = kdlog::Captured();
    kdlog::ClearCapture();
    return load;
}

// The document's "password" values, and every other key and string value.
void Collect(const kdjson::Value &value, std::vector<std::string> &secrets,
             std::vector<std::string> &others);

void CollectObject(const kdjson::Object &object, std::vector<std::string> &secrets,
                   std::vector<std::string> &others) {
    for (const auto &member : object.kv_map()) {
        others.push_back(member.first);
        if (member.first == "password" && member.second.is<kdjson::String>())
            secrets.push_back(member.second.get<kdjson::String>());
        else
            Collect(member.second, secrets, others);
    }
}

void Collect(const kdjson::Value &value, std::vector<std::string> &secrets,
             std::vector<std::string> &others) {
    if (value.is<kdjson::String>())
        others.push_back(value.get<kdjson::String>());
    else if (value.is<kdjson::Object>())
        CollectObject(value.get<kdjson::Object>(), secrets, others);
    else if (value.is<kdjson::Array>())
        for (const kdjson::Value &element : value.get<kdjson::Array>().values())
            Collect(element, secrets, others);
}

// A character of a password as written plainly in a token quoted by quote: a letter, digit or
// sign moved on by one within its kind (never to the quote), a byte above 0x7f changed in its
// lowest bit; blanks and control characters stay.
char ChangedChar(char c, char quote) {
    std::string signs = "!#$%&*+/;<=>?@^`{|}~-.,:()[]_'\"";
    signs.erase(signs.find(quote), 1);
    const std::string kinds[] = {"abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                                 "0123456789", signs};
    if (static_cast<unsigned char>(c) >= 0x80)
        return static_cast<char>(c ^ 0x01);
    for (const std::string &kind : kinds)
        if (kind.find(c) != std::string::npos)
            return kind[(kind.find(c) + 1) % kind.size()];
    return c;
}

// The token as written, with each plainly written character changed and every escape kept as
// it stands: the same length, the same lines, another password.
std::string ChangedToken(const std::string &token) {
    const char quote = token[0];
    const std::size_t end =
        token.size() > 1 && token.back() == quote ? token.size() - 1 : token.size();
    std::string changed = token;
    for (std::size_t i = 1; i < end; ++i) {
        if (token[i] != '\\') {
            changed[i] = ChangedChar(token[i], quote);
            continue;
        }
        // The escaped character stays, and so do the four characters after a "u", digits or
        // not: changed, a "\uz000" the reader refuses would become the "\ua000" it takes.
        ++i;
        if (i < end && token[i] == 'u')
            i = std::min(i + 4, end - 1);
    }
    return changed;
}

// The document with every string token that reads as secret changed (ChangedToken); replaced
// counts them. "//" comments are passed over, as the reader does.
std::string WithChanged(const std::string &text, const std::string &secret, int &replaced) {
    std::string result;
    replaced = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '/' && text.compare(at, 2, "//") == 0) {
            const std::size_t line = std::min(text.find('\n', at), text.size());
            result += text.substr(at, line - at);
            at = line;
            continue;
        }
        if (c != '"' && c != '\'') {
            result += text[at++];
            continue;
        }
        std::istringstream input(text.substr(at));
        kdjson::String read;
        if (!kdjson::parse_string(input, read)) {
            result += text[at++];
            continue;
        }
        input.clear();
        const std::streamoff end = input.tellg();
        const std::size_t length = end < 0 ? text.size() - at : static_cast<std::size_t>(end);
        const std::string token = text.substr(at, length);
        if (read == secret) {
            result += ChangedToken(token);
            ++replaced;
        } else {
            result += token;
        }
        at += length;
    }
    return result;
}

bool SameMessages(const Load &one, const Load &other) {
    if (one.error != other.error || one.lines.size() != other.lines.size())
        return false;
    for (std::size_t i = 0; i < one.lines.size(); ++i)
        if (one.lines[i].text != other.lines[i].text)
            return false;
    return true;
}

void CheckSecrets(const std::string &text, const Load &load) {
    kdjson::Object document;
    if (!document.parse(text))
        return;
    std::vector<std::string> secrets, others;
    CollectObject(document, secrets, others);
    for (const std::string &secret : secrets) {
        if (std::find(others.begin(), others.end(), secret) != others.end())
            continue;
        // A password written only in escapes, blanks and control characters cannot be
        // changed, and one whose token this scan cannot find (the reader's leniencies go
        // further) is not judged.
        int replaced = 0;
        const std::string changed = WithChanged(text, secret, replaced);
        if (replaced == 0 || changed == text)
            continue;
        REQUIRE(SameMessages(load, LoadFresh(changed)));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > kMaxInput)
        return 0;
    const std::string text(reinterpret_cast<const char *>(data), size);
    const Load load = LoadFresh(text);
    const Load again = LoadFresh(text);
    REQUIRE(again.loaded == load.loaded && again.error == load.error && again.shape == load.shape);
    if (!load.loaded) {
        REQUIRE(load.error.compare(0, std::string(kSource).size() + 2,
                                   std::string(kSource) + ": ") == 0);
        const std::size_t levels =
            std::count(text.begin(), text.end(), '{') + std::count(text.begin(), text.end(), '[');
        REQUIRE(load.error.size() <= kMaxMessage + kMaxPlaceStep * levels);
    }
    CheckSecrets(text, load);
    sim::ResetWorld();
    return 0;
}
