// The demo's view of the world.
#pragma once
#include <ostream>
#include <string>

// A short description of the arrays, servers and host of the world.
void PrintWorld(std::ostream &out);

// The snapshots the arrays now hold, one line per volume that has any.
void PrintSnapshots(std::ostream &out);
