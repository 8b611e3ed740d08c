/*
 * Joins a host-given file name to a base path and judges whether the result stays strictly below
 * that base. The check splits the name into components to refuse steps such as "..", then compares
 * the joined path with the base as text. The file system is not consulted, so symbolic links are
 * not resolved. Joining alone refuses nothing, so the check has to come before the joined path is
 * used.
 */
#include "snapshot/revert/FileRevertPaths.h"

#include <cctype>
#include <vector>

namespace {

// Empty pieces are kept because the check depends on them: "/a" gives "" and "a", "a//b" gives
// "a", "" and "b", and an empty name gives one empty piece.
std::vector<std::string> Components(const std::string &name) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : name) {
        if (c == '/' || c == '\\') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

bool HasControlCharacter(const std::string &name) {
    // As unsigned char, bytes from 0x80 up, as in UTF-8 names, stay large; as signed values they
    // would be negative and count as control characters.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}

bool LooksAbsolute(const std::string &name) {
    if (name.compare(0, 2, "//") == 0 || (!name.empty() && name[0] == '\\'))
        return true;
    return name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

std::string JoinRevertPath(const std::string &basePath, const std::string &name) {
    const bool baseSlash = !basePath.empty() && basePath.back() == '/';
    const bool nameSlash = !name.empty() && name.front() == '/';
    if (baseSlash && nameSlash)
        return basePath + name.substr(1);
    if (baseSlash || nameSlash)
        return basePath + name;
    return basePath + "/" + name;
}

bool IsRevertFileNameSafe(const std::string &basePath, const std::string &name,
                          std::string &reason) {
    if (name.find('\0') != std::string::npos || HasControlCharacter(name)) {
        reason = "the name holds a control character";
        return false;
    }
    if (LooksAbsolute(name)) {
        reason = "the name is an absolute path";
        return false;
    }
    const std::vector<std::string> parts = Components(name);
    bool named = false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i] == "." || parts[i] == "..") {
            reason = "the name holds a '.' or '..' component";
            return false;
        }
        // Only a leading separator may leave an empty component before a name.
        if (parts[i].empty() && i != 0 && i + 1 != parts.size()) {
            reason = "the name holds an empty component";
            return false;
        }
        named = named || !parts[i].empty();
    }
    if (!named) {
        reason = "the name is empty";
        return false;
    }
    const std::string base = WithoutTrailingSlashes(basePath);
    const std::string full = JoinRevertPath(basePath, name);
    // A bare prefix match is not enough: for base "/vol/v1" the path "/vol/v10" starts the same,
    // so the character after the base must be '/'. The base "/" is itself that separator and skips
    // the test.
    if (base.empty() || full.compare(0, base.size(), base) != 0 || full.size() <= base.size() + 1 ||
        (base != "/" && full[base.size()] != '/')) {
        reason = "the name does not lie below the base path";
        return false;
    }
    return true;
}
