// Fuzz target for the UNC paths of reporting ("\\server\share...") and the dataset member
// names of pruning ("<file server>:/<volume>[/...]").
//  - Parsing any text is safe, and parsing is a function of the text alone.
//  - A UNC path read starts with "\\", its file server and a '\'; the file server is not empty
//    and holds no '\'. A path refused leaves the file server as it was.
//  - A member name read is its file server (before the first ":/") and volume (up to the next
//    '/'), both non-empty: written again as "<file server>:/<volume>" they read back the same.
//    A name refused gives 0.
#include <cstdint>
#include <string>

#include "FuzzHostText.h"
#include "FuzzRequire.h"
#include "kd/EvDebug.h"
#include "reporting/PathLookups.h"
#include "reporting/PruneInfo.h"

namespace {

constexpr std::size_t kMaxInput = 16 * 1024;

void CheckUnc(const std::string &text) {
    std::string server = "stale-server";
    const bool parsed = ParseUncFileServer(text, server);
    std::string again;
    REQUIRE(ParseUncFileServer(text, again) == parsed);
    if (!parsed) {
        REQUIRE(server == "stale-server");
        return;
    }
    REQUIRE(again == server);
    REQUIRE(!server.empty() && server.find('\\') == std::string::npos);
    REQUIRE(text.compare(0, 2 + server.size() + 1, "\\\\" + server + "\\") == 0);
    std::string written;
    REQUIRE(ParseUncFileServer("\\\\" + server + "\\", written) && written == server);
}

void CheckMember(const std::string &text) {
    std::string server = "stale-server", volume = "stale-volume";
    const int parsed = ParseDSMember(text, server, volume);
    REQUIRE(parsed == 0 || parsed == 1);
    std::string serverAgain, volumeAgain;
    REQUIRE(ParseDSMember(text, serverAgain, volumeAgain) == parsed);
    REQUIRE(serverAgain == server && volumeAgain == volume);
    if (!parsed)
        return;
    REQUIRE(!server.empty() && !volume.empty());
    REQUIRE(server.find(":/") == std::string::npos && volume.find('/') == std::string::npos);
    const std::string written = server + ":/" + volume;
    REQUIRE(text.compare(0, written.size(), written) == 0);
    REQUIRE(text.size() == written.size() || text[written.size()] == '/');
    std::string serverRead, volumeRead;
    REQUIRE(ParseDSMember(written, serverRead, volumeRead) == 1);
    REQUIRE(serverRead == server && volumeRead == volume);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > kMaxInput)
        return 0;
    const std::string text = HostText(data, size);
    CheckUnc(text);
    CheckMember(text);
    kdlog::ClearCapture();
    return 0;
}
