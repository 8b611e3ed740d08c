// The management server's jobs: their status as the server reports it.
#include "ontap/ManageONTAPDFM.h"

#include "OntapCall.h"
#include "sim/ServerJobs.h"

// Status and text are written only when the job is found; after a failure they keep the caller's
// values.
int ManageONTAPDFMBase::DFMGetJobStatus(const std::string &jobId, int &status, std::string &text) {
    ontap_detail::OntapCall call(GetOntap(), "DFMGetJobStatus", {jobId});
    if (!call.Start())
        return 0;
    const sim::ServerJob *job = sim::FindServerJob(call.Server(), jobId);
    if (!job)
        return call.Fail(MO_ERR_NOT_FOUND,
                         "Job [" + jobId + "] not found on [" + call.Server().name + "]");
    status = job->status;
    // The job's own final text wins once it is done. Without one, status 7 reads "completed" and
    // another status, say 3, reads "failed"; an unfinished job reads "running" whatever its
    // status.
    text = job->done
               ? (job->finalText.empty() ? std::string(job->status == 7 ? "completed" : "failed")
                                         : job->finalText)
               : std::string("running");
    return call.Succeed();
}
