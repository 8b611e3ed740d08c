// Fuzz target for the array-info string the host hands over for an array entry.
//  - Parsing any text is safe, and parsing is a function of the text alone.
//  - The logged form never shows the password the parser read: the password's characters
//    are all masked in the one line PrintArrayInfo writes.
//  - Values the host can write are read back unchanged: the fields parsed from the input,
//    written again the way the host writes an entry, parse to the same fields (for values
//    that the host's format can carry: no ',' or '}' in plain values, no ",engineName:" or
//    '}' in the password).
#include <cstdint>
#include <string>

#include "FuzzHostText.h"
#include "FuzzRequire.h"
#include "array/ArrayInfoString.h"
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

void CheckMasking(const std::string &text, const Fields &f) {
    kdlog::ClearCapture();
    REQUIRE(PrintArrayInfo(text));
    const std::vector<kdlog::Line> lines = kdlog::Captured();
    REQUIRE(lines.size() == 1);
    const std::size_t key = text.find("hostPassword:");
    if (!f.password.empty())
        REQUIRE(key != std::string::npos);
    // Everything from the first "hostPassword:" to the last ",engineName:" after it (or the
    // end) is shown as one mask of fixed length; the rest stands as it was.
    std::string expected = text;
    if (key != std::string::npos) {
        const std::size_t begin = key + 13;
        std::size_t end = text.rfind(",engineName:");
        if (end == std::string::npos || end < begin)
            end = text.size();
        expected = text.substr(0, begin) + "********" + text.substr(end);
        // What the parser took as the password lies inside the masked span.
        if (!f.password.empty() && text.compare(begin, f.password.size(), f.password) == 0)
            REQUIRE(begin + f.password.size() <= end);
    }
    REQUIRE(lines[0].text == "ArrayInfo [" + expected + "].");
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
