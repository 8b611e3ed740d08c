// The name under which a mount host reaches the file server that holds a snapshot: for a LUN
// the name the host's SCSI inquiry reports for the array, for an NFS export or CIFS share a
// data interface of the file server, preferably one on the node that owns the volume's
// aggregate and that answers on the service's port.
#pragma once
#include "host/ArrayNameAndCreds.h"
#include "host/KDSOHost.h"
#include "ontap/ManageONTAP.h"

#include <string>

// Node type of a snapshot on the primary array.
extern const char *const kPrimaryDataNodeType;

// name starts as the entry's array name and becomes what the snapshot's metadata recorded
// (the primary file server's inquiry name for node type "Primary data", else the secondary
// one), then, for a secondary snapshot or a mount of a secondary copy (request option
// 0x1000000), a data interface chosen over ontap (opened here when not connected; may be
// absent), and last, for operation code 1 only, the override setting
// "<array name>_DataIPORHostNameForMount". skipProbe (or the setting
// nSkipDataInterfaceValidation = 1) takes interfaces without probing them. protocol is the
// device type ("nfs", "unc", or another for LUNs). moved says the credentials already name
// the new secondary array; lrep is the request option 0x40000. False only when the
// vserver's interfaces cannot be read (error 60002 on item); name then keeps the metadata's
// value.
bool GetFilerNameFromScsiInquiry(KDUint64 jobId, KDSO::SnapInfo *item,
                                 const _NAArrayNameAndCreds &creds, const std::string &volume,
                                 std::string &name, const std::string &nodeType, bool &skipProbe,
                                 const std::string &protocol, int &operationCode,
                                 ManageONTAP *ontap, bool moved, bool &lrep);
