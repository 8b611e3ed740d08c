/*
 * Turns the text a caller gives into a volume and the vserver that holds it. FindNamedVolumeIn
 * does the matching: it tries the name forms from the most to the least explicit and stops at the
 * first hit. FindNamedVolume feeds it the scope and mode of a call, so the call has to be started
 * first. RequireNamedVolume adds the error for a miss, and StartOnNamedVolume also starts the
 * call. The pointers returned refer to the stored objects, so changes made through them last.
 */
#include "OntapVolumeNames.h"

#include "sim/Find.h"

namespace ontap_detail {

namespace {

// The path components of text ("/a/b/c" gives a, b, c); empty components are dropped.
std::vector<std::string> Components(const std::string &text) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    // The start may equal the size when the text ends in a slash. The last part is then empty and
    // dropped: "/vol/db/" gives vol and db.
    while (start <= text.size()) {
        const std::string::size_type end = text.find('/', start);
        const std::string part = text.substr(start, end == std::string::npos ? end : end - start);
        if (!part.empty())
            parts.push_back(part);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return parts;
}

// True when path is junction or lies below it.
bool UnderJunction(const std::string &path, const std::string &junction) {
    // An unmounted volume has no junction, and "/" would hold every path, so neither counts. A
    // path shorter than the junction simply compares unequal.
    if (junction.empty() || junction == "/" || path.compare(0, junction.size(), junction) != 0)
        return false;
    // The prefix must end at a component border: "/data/x" lies under "/data", but "/data2/x" does
    // not, as a 2 follows the prefix.
    return path.size() == junction.size() || path[junction.size()] == '/' || junction.back() == '/';
}

// The first vserver in scope order wins when several have a volume of that name.
NamedVolume ByName(const std::vector<sim::Vserver *> &scope, const std::string &name) {
    for (sim::Vserver *vserver : scope)
        if (sim::Volume *volume = sim::FindVolume(*vserver, name))
            return NamedVolume{vserver, volume};
    return NamedVolume();
}

// Needs the vserver and the volume as the first two components; further ones are ignored, so
// "/svm1/db/q1" names db on svm1.
NamedVolume ByVserverPath(const std::vector<sim::Vserver *> &scope,
                          const std::vector<std::string> &parts) {
    if (parts.size() < 2)
        return NamedVolume();
    for (sim::Vserver *vserver : scope)
        if (sim::SameName(vserver->name, parts[0]))
            if (sim::Volume *volume = sim::FindVolume(*vserver, parts[1]))
                return NamedVolume{vserver, volume};
    return NamedVolume();
}

NamedVolume ByJunction(const std::vector<sim::Vserver *> &scope, const std::string &path) {
    NamedVolume best;
    std::string::size_type longest = 0;
    for (sim::Vserver *vserver : scope) {
        for (sim::Volume &volume : vserver->volumes) {
            // Nested junctions are settled by length: "/data/sub/f" goes to the volume at
            // "/data/sub" and not to the one at "/data". With equal lengths the first one found
            // stays.
            if (UnderJunction(path, volume.junctionPath) && volume.junctionPath.size() > longest) {
                longest = volume.junctionPath.size();
                best = NamedVolume{vserver, &volume};
            }
        }
    }
    return best;
}

} // namespace

NamedVolume FindNamedVolume(const OntapCall &call, const std::string &text) {
    return FindNamedVolumeIn(call.Scope(), call.Array().mode == sim::Mode::Cluster, text);
}

NamedVolume FindNamedVolumeIn(const std::vector<sim::Vserver *> &scope, bool clusterMode,
                              const std::string &text) {
    if (text.empty())
        return NamedVolume();
    if (text[0] != '/')
        return ByName(scope, text);
    const std::vector<std::string> parts = Components(text);
    if (parts.size() >= 2 && parts[0] == "vol") {
        // A miss here does not end the search, so on a cluster "/vol/..." can still match a
        // vserver or a junction called vol.
        const NamedVolume named = ByName(scope, parts[1]);
        if (named.volume)
            return named;
    }
    if (!clusterMode)
        return NamedVolume();
    const NamedVolume named = ByVserverPath(scope, parts);
    // The vserver form goes before the junction form, so a path that fits both names the vserver's
    // volume.
    return named.volume ? named : ByJunction(scope, text);
}

sim::Volume *RequireNamedVolume(OntapCall &call, const std::string &text) {
    sim::Volume *volume = FindNamedVolume(call, text).volume;
    if (!volume)
        call.Fail(MO_ERR_NO_VOLUME,
                  "Volume [" + text + "] does not exist on [" + call.Array().name + "]");
    return volume;
}

sim::Volume *StartOnNamedVolume(OntapCall &call, const std::string &text) {
    return call.Start() ? RequireNamedVolume(call, text) : nullptr;
}

std::uint64_t SnapshotReserveBytes(const sim::Volume &volume) {
    // Dividing first keeps the product small, at the cost of rounding down to whole hundreds: 1050
    // bytes at 5 percent give 10 * 5 = 50.
    return volume.sizeBytes / 100 * static_cast<std::uint64_t>(volume.snapshotReservePercent);
}

} // namespace ontap_detail
