// The demo's view of the world.
#pragma once
#include <ostream>
#include <string>
#include <vector>

// A short description of the arrays, servers and host of the world.
void PrintWorld(std::ostream &out);

// What the world holds of the mounts of the named snapshots: volume clones, LUN clones, LUN
// mappings, export policies, exports and shares named for one of them.
std::vector<std::string> MountLeftovers(const std::vector<std::string> &snapNames);

// The parts joined by ", ".
std::string Joined(const std::vector<std::string> &parts);

// What the arrays hold at the end (under a heading the caller prints): the snapshots, one line per
// volume that has any, and what is left of the mounts of the job's snapshots.
void PrintLeftOnArrays(std::ostream &out, const std::vector<std::string> &snapNames);
