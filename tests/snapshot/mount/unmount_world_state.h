// What the world holds that a mount can make or change, as a set of lines, and the
// differences between two such states: the arrays' volumes (state, junction, export policy,
// clone parent, files), qtrees, LUNs and their mappings, snapshot owners, igroups, export
// policies, 7-mode exports and CIFS shares, the replication relationships, and the machine's
// LUN devices.
#pragma once
#include <set>
#include <string>
#include <vector>

namespace unmounttest {

typedef std::set<std::string> WorldState;

WorldState CaptureWorld();

// Lines of after that before lacks (what was left or changed), except initiator groups named
// "kd_..." (the mount's groups stay on the array by design; their mappings are LUN lines), and
// lines of before that after lacks (what was lost or changed).
std::vector<std::string> LeftBehind(const WorldState &before, const WorldState &after);
std::vector<std::string> Lost(const WorldState &before, const WorldState &after);

// Both differences as one text ("" when the worlds agree).
std::string Differences(const WorldState &before, const WorldState &after);

} // namespace unmounttest
