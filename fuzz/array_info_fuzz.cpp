// Fuzz target for the array-info string the host hands over for an array entry.
//  - Parsing any text is safe, and parsing is a function of the text alone.
//  - The logged form never shows the password the parser read: the one line PrintArrayInfo
//    writes shows the text as it is up to the first "hostPassword:" and a mask after it, and
//    stays the same when the password the parser reads (where FindArrayInfoPassword finds
//    it) is replaced by another of any length.
//  - Values the host can write are read back unchanged: the fields parsed from the input,
//    written again the way the host writes an entry, parse to the same fields (for values
//    that the host's format can carry: no ',' or '}' in plain values, no ",engineName:" or
//    '}' in the password).
#include <cstdint>
#include <string>

#include "FuzzHostText.h"
#include "FuzzRequire.h"
#include "array/ArrayInfoString.h"
#include "host/TextEscape.h"
#include "hostsim/ArrayManagement.h"
#include "kd/EvDebug.h"

namespace {

constexpr std::size_t kMaxInput = 8 * 1024;

struct Fields {
    std::string name, user, password, vserver, uniqueId;
    int controlHostId = -7, hostFlags = -7, hostOption = -7;
    bool operator==(const Fields &o) const {
        return name == o.name && user == o.user && password == o.password && vserver == o.vserver &&
               uniqueId == o.uniqueId && controlHostId == o.controlHostId &&
               hostFlags == o.hostFlags && hostOption == o.hostOption;
    }
};

Fields Parse(const std::string &text) {
    Fields f;
    REQUIRE(ParseArrayInfo1(1, text, f.name, f.user, f.password, f.controlHostId, &f.vserver,
                            &f.hostFlags, &f.hostOption, &f.uniqueId));
    return f;
}

bool Plain(const std::string &value) {
    return value.find_first_of(",}:{") == std::string::npos;
}

bool CarriedByHostFormat(const Fields &f) {
    return Plain(f.name) && Plain(f.user) && Plain(f.vserver) && Plain(f.uniqueId) &&
           f.password.find(",engineName:") == std::string::npos &&
           f.password.find('}') == std::string::npos && f.controlHostId >= 0 && f.hostFlags >= 0 &&
           f.hostOption >= 0;
}

// The one line PrintArrayInfo writes for text.
std::string Logged(const std::string &text) {
    kdlog::ClearCapture();
    REQUIRE(PrintArrayInfo(text));
    const std::vector<kdlog::Line> lines = kdlog::Captured();
    REQUIRE(lines.size() == 1);
    return lines[0].text;
}

void CheckMasking(const std::string &text, const Fields &f) {
    const std::string line = Logged(text);
    const std::string head = "ArrayInfo [";
    REQUIRE(line.compare(0, head.size(), head) == 0);
    REQUIRE(line.size() >= head.size() + 2 && line.compare(line.size() - 2, 2, "].") == 0);
    // Up to the first "hostPassword:" the text is shown as it is, and the mask follows it.
    const std::size_t key = text.find("hostPassword:");
    if (key == std::string::npos) {
        REQUIRE(line == head + text + "].");
        REQUIRE(f.password.empty());
        return;
    }
    const std::size_t shown = key + 13;
    REQUIRE(line.compare(head.size(), shown, text, 0, shown) == 0);
    REQUIRE(line.compare(head.size() + shown, 8, "********") == 0);
    // The password the parser reads stands where FindArrayInfoPassword finds it, and nothing
    // of it shows: the line stays the same whatever stands there instead.
    std::size_t begin = 0, end = 0;
    if (!FindArrayInfoPassword(text, begin, end)) {
        REQUIRE(f.password.empty());
        return;
    }
    REQUIRE(begin <= end && end <= text.size());
    REQUIRE(f.password ==
            (end < text.size() ? deformatString(text.substr(begin, end - begin)) : std::string()));
    const auto with = [&](const std::string &password) {
        return text.substr(0, begin) + password + text.substr(end);
    };
    REQUIRE(Logged(with("Z")) == line);
    REQUIRE(Logged(with("ZZZZZZZZZZZZZZZZ")) == line);
}

void CheckRoundTrip(const Fields &f) {
    if (!CarriedByHostFormat(f))
        return;
    sim::RegisteredArray entry;
    entry.name = f.name;
    entry.userName = f.user;
    entry.password = f.password;
    entry.controlHostId = f.controlHostId;
    entry.vserver = f.vserver;
    entry.hostFlags = f.hostFlags;
    entry.hostOption = f.hostOption;
    entry.uniqueId = f.uniqueId;
    REQUIRE(Parse(hostsim::ArrayInfoString(entry)) == f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > kMaxInput)
        return 0;
    const std::string text = HostText(data, size);
    const Fields fields = Parse(text);
    REQUIRE(Parse(text) == fields);
    CheckMasking(text, fields);
    CheckRoundTrip(fields);
    kdlog::ClearCapture();
    return 0;
}
