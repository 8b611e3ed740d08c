// Jobs of management servers (restores, reverts): started by a server operation, they run on
// the world's clock for the server's jobMs and apply their effect once when they end.
#pragma once
#include "sim/World.h"
#include <functional>
#include <string>

namespace sim {

// Starts a job of that kind on the server; its effect (may be empty) runs when the clock
// reaches its end, with the server's jobFinalStatus (7, succeeded, unless a test sets another)
// as its finalStatus, which the caller may still change.
// Returns the job's id.
std::string StartServerJob(World &world, ManagementServer &server, const std::string &kind,
                           std::function<void(World &)> effect);

// The job of that id on the server, or null.
ServerJob *FindServerJob(ManagementServer &server, const std::string &id);

} // namespace sim
