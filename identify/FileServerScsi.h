// The SCSI route of file-server determination: the standard INQUIRY tells a NetApp LUN and
// its array's mode, the array's vendor command gives file server, LUN path and volume.
#pragma once
#include "kd/KdTypes.h"

#include <string>

// Opens device once, sends both commands. tag heads the log lines.
bool DetermineFileServerByScsi(KDUint64 jobId, const char *tag, const std::string &device,
                               std::string &fileServer, std::string &path, std::string &volume);

// Tests inquiry (kInquiryDataSize bytes the host read earlier), then opens device (with
// retries) and sends the vendor command only.
bool DetermineFileServerByInquiryData(KDUint64 jobId, const char *tag, const std::string &device,
                                      const unsigned char *inquiry, std::string &fileServer,
                                      std::string &path, std::string &volume);
