/*
 * Keeps the list of registered arrays in the shared simulated world and answers look-ups on it by
 * name or alias, by control host id, and from an array to its associated cluster. The functions
 * that touch the world take its mutex themselves, find an entry with the file-local helpers and
 * hand back copies, so no pointer into the list leaves the lock. An array or key that is not found
 * comes back as nullopt or false.
 */
#include "hostsim/ArrayManagement.h"

#include "sim/World.h"

#include <strings.h>

namespace hostsim {

namespace {

bool SameHostName(const std::string &a, const std::string &b) {
    // Case is ignored, so "Filer1" and "FILER1" are the same name.
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

bool Answers(const sim::RegisteredArray &entry, const std::string &name) {
    if (SameHostName(entry.name, name))
        return true;
    for (const std::string &alias : entry.aliases)
        if (SameHostName(alias, name))
            return true;
    return false;
}

// The world's lock must be held.
sim::RegisteredArray *FindByName(const std::string &name) {
    // Without this check an empty name would match an entry whose own name or alias is empty.
    if (name.empty())
        return nullptr;
    // The first match in list order wins, so an earlier entry's alias hides a later entry's own
    // name.
    for (sim::RegisteredArray &entry : sim::TheWorld().product.arrays)
        if (Answers(entry, name))
            return &entry;
    return nullptr;
}

// The world's lock must be held here too, and for as long as the returned pointer is used, because
// it points into the shared list.
sim::RegisteredArray *FindById(int controlHostId) {
    // Zero means no array: an entry registered with id 0 cannot be found by id, and an
    // associatedClusterId of 0 leads to no cluster.
    if (controlHostId == 0)
        return nullptr;
    for (sim::RegisteredArray &entry : sim::TheWorld().product.arrays)
        if (entry.controlHostId == controlHostId)
            return &entry;
    return nullptr;
}

std::optional<std::string> InfoOf(const sim::RegisteredArray *entry) {
    if (!entry)
        return std::nullopt;
    return ArrayInfoString(*entry);
}

} // namespace

void RegisterArray(const sim::RegisteredArray &entry) {
    sim::Lock lock(sim::WorldMutex());
    // Duplicates are not rejected; with a repeated name or id the look-ups keep answering with the
    // earlier entry.
    sim::TheWorld().product.arrays.push_back(entry);
}

// Puts a backslash before quotes, slashes and backslashes and writes five control characters as
// letter escapes; a/b becomes a\/b.
std::string EscapeArrayInfoValue(const std::string &value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        switch (c) {
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        case '"':
        case '/':
        case '\\':
            out += '\\';
            out += c;
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

// Writes the fields in a fixed order without quotes, so id 7 and vserver vs1 start as
// {hostid:7,vServer:vs1. The arrayId field carries the entry's name, not a number.
std::string ArrayInfoString(const sim::RegisteredArray &entry) {
    std::string text = "{hostid:" + std::to_string(entry.controlHostId);
    text += ",vServer:" + EscapeArrayInfoValue(entry.vserver);
    text += ",hostFlags:" + std::to_string(entry.hostFlags);
    text += ",hostOption:" + std::to_string(entry.hostOption);
    text += ",uniqueId:" + EscapeArrayInfoValue(entry.uniqueId);
    text += ",arrayId:" + EscapeArrayInfoValue(entry.name);
    text += ",hostUserName:" + EscapeArrayInfoValue(entry.userName);
    text += ",hostPassword:" + EscapeArrayInfoValue(entry.password);
    text += ",engineName:" + EscapeArrayInfoValue(entry.engineName);
    return text + "}";
}

std::optional<std::string> ArrayInfoByName(const std::string &name) {
    sim::Lock lock(sim::WorldMutex());
    return InfoOf(FindByName(name));
}

std::optional<std::string> ArrayInfoByControlHostId(int controlHostId) {
    sim::Lock lock(sim::WorldMutex());
    return InfoOf(FindById(controlHostId));
}

std::optional<std::string> AssociatedClusterInfo(int controlHostId) {
    // One lock spans both look-ups, so the first entry stays valid while its associatedClusterId
    // is read.
    sim::Lock lock(sim::WorldMutex());
    const sim::RegisteredArray *entry = FindById(controlHostId);
    return entry ? InfoOf(FindById(entry->associatedClusterId)) : std::nullopt;
}

std::optional<int> ControlHostIdOf(const std::string &name) {
    sim::Lock lock(sim::WorldMutex());
    const sim::RegisteredArray *entry = FindByName(name);
    // The explicit optional gives both branches a common type; a plain int beside nullopt would
    // not compile.
    return entry ? std::optional<int>(entry->controlHostId) : std::nullopt;
}

std::optional<std::string> NameOfControlHost(int controlHostId) {
    sim::Lock lock(sim::WorldMutex());
    const sim::RegisteredArray *entry = FindById(controlHostId);
    // This is the registered name; aliases are never returned.
    return entry ? std::optional<std::string>(entry->name) : std::nullopt;
}

std::string ArrayList(const std::string &vendor, char separator) {
    sim::Lock lock(sim::WorldMutex());
    std::string list;
    for (const sim::RegisteredArray &entry : sim::TheWorld().product.arrays) {
        // The vendor is compared with the entry's engine name, ignoring case.
        if (!SameHostName(entry.engineName, vendor))
            continue;
        if (!list.empty())
            list += separator;
        list += entry.name;
    }
    // No match gives an empty string, not a missing value.
    return list;
}

std::optional<int> FilerConfig(int controlHostId, const std::string &name) {
    sim::Lock lock(sim::WorldMutex());
    const sim::RegisteredArray *entry = FindById(controlHostId);
    if (!entry)
        return std::nullopt;
    // A find, unlike operator[], does not add the key when it is absent.
    auto it = entry->filerConfig.find(name);
    return it == entry->filerConfig.end() ? std::nullopt : std::optional<int>(it->second);
}

std::optional<std::string> FilerConfigString(int controlHostId, const std::string &name) {
    sim::Lock lock(sim::WorldMutex());
    const sim::RegisteredArray *entry = FindById(controlHostId);
    if (!entry)
        return std::nullopt;
    auto it = entry->filerConfigString.find(name);
    if (it == entry->filerConfigString.end())
        return std::nullopt;
    return it->second;
}

bool SetFilerConfig(int controlHostId, const std::string &name, int value) {
    sim::Lock lock(sim::WorldMutex());
    sim::RegisteredArray *entry = FindById(controlHostId);
    if (!entry)
        return false;
    // Adds the setting if it is new and overwrites it otherwise.
    entry->filerConfig[name] = value;
    return true;
}

std::optional<std::string> AdditionalSetting(const std::string &key) {
    sim::Lock lock(sim::WorldMutex());
    const auto &settings = sim::TheWorld().product.additionalSettings;
    auto it = settings.find(key);
    if (it == settings.end())
        return std::nullopt;
    return it->second;
}

void RecordReceivedText(const std::string &text) {
    sim::Lock lock(sim::WorldMutex());
    sim::TheWorld().product.receivedTexts.push_back(text);
}

} // namespace hostsim
