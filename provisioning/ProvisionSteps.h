// The steps every provisioning entry point takes for one LUN before its operation: the
// call's connection aimed at the LUN's array and opened, and the LUN's provisioning object
// made and filled from the request. Failures are logged and reported on the request.
#pragma once
#include "host/KDSOHost.h"
#include "kd/KdTypes.h"
#include "provisioning/KDProvNetAppConnection.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Host error codes of provisioning.
constexpr int kProvErrorDetails = 70001;   // connection or object details unreadable
constexpr int kProvErrorOperation = 70003; // no object, or the operation failed
constexpr int kProvErrorInitiators = 70024;

enum class LunReadiness {
    Ready,         // the connection's provisioning object is ready for the operation
    CallEnds,      // the connection or the object could not be set up
    DetailsFailed, // the object could not read the LUN's details
};

// Logs the failure at level -1 under tag and reports code and text on the request.
void ReportLunFailure(KDSO::LUNInfo *request, const char *tag, KDUint64 jobId, int code,
                      const std::string &text);

// Makes the connection when the call has none yet, aims and opens it for the request, and
// gives it a new provisioning object filled from the request.
LunReadiness PrepareLun(std::unique_ptr<KDSProvNetAppConnection> &connection,
                        KDSO::LUNInfo *request, KDUint64 jobId, const char *tag);

enum class LunOutcome { Succeeded, Failed, CallEnds };

typedef std::function<LunOutcome(std::unique_ptr<KDSProvNetAppConnection> &connection,
                                 KDSO::LUNInfo *request)>
    LunStep;

// Runs step over the requests in order with one connection for the call, until a step ends
// the call; the result code (1 for a count of 0 or less).
int RunLunBatch(KDSO::LUNInfo **luns, std::int16_t count, const char *tag, const LunStep &step);
