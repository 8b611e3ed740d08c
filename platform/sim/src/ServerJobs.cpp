/*
 * Creates jobs on a management server and finds them by id; a new job only records its end time
 * and effect, and does not run the effect.
 */
#include "sim/ServerJobs.h"

#include "sim/Ids.h"

namespace sim {

std::string StartServerJob(World &world, ManagementServer &server, const std::string &kind,
                           std::function<void(World &)> effect) {
    ServerJob job;
    job.id = NewOperationId(world);
    job.kind = kind;
    // With the clock at 1000 and jobMs 500 the job ends at 1500.
    job.endMs = world.clock.nowMs + server.jobMs;
    job.status = job.runningStatus;
    // Copied now, so a later change of the server's setting does not alter this job.
    job.finalStatus = server.jobFinalStatus;
    job.onComplete = std::move(effect);
    server.jobs.push_back(job);
    return server.jobs.back().id;
}

ServerJob *FindServerJob(ManagementServer &server, const std::string &id) {
    for (ServerJob &job : server.jobs)
        if (job.id == id)
            return &job;
    return nullptr;
}

} // namespace sim
