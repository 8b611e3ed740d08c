/*
 * Finds files relative to the folder of the running executable, not the current directory, so the
 * program can be started from anywhere.
 */
#include "PluginLocation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace {

const char *const kPluginFile = "libKdSnapNetApp.so";

std::string ExecutableFolder() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return std::string();
    // readlink does not end the text with a null, so the length it returned sets the end.
    const std::string executable(path, static_cast<std::size_t>(length));
    const std::string::size_type slash = executable.rfind('/');
    return slash == std::string::npos ? std::string() : executable.substr(0, slash);
}

bool IsFile(const std::string &path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

std::string BesideExecutable(const std::string &name) {
    const std::string folder = ExecutableFolder();
    return folder.empty() ? name : folder + "/" + name;
}

std::string FindPlugin() {
    const std::string folder = ExecutableFolder();
    if (folder.empty())
        return kPluginFile;
    // Tried in this order, and the first regular file wins. From /opt/bin the second candidate
    // lies in /opt/bin/../lib/.
    for (const char *place : {"/", "/../lib/", "/../../plugin/"}) {
        const std::string candidate = folder + place + kPluginFile;
        if (IsFile(candidate))
            return candidate;
    }
    // Without a slash in the name, dlopen searches the system's library paths.
    return kPluginFile;
}
