// The choice of the data interface through which a mount host reaches an NFS export or a
// CIFS share: on a cluster among the vserver's interfaces of the protocol, on 7-mode among
// the file server's aliases.
#pragma once
#include "host/ArrayNameAndCreds.h"
#include "host/KDSOHost.h"
#include "ontap/ManageONTAP.h"

#include <string>

// How a choice is made: for whom it logs, and whether interfaces are probed first.
struct InterfaceChoiceContext {
    KDUint64 jobId = 0;
    KDSO::SnapInfo *item = nullptr; // receives the log lines and a failure's error code
    std::string protocol;           // "nfs" or "unc"
    bool probe = true;
};

// Cluster mode: a reachable interface of the protocol on a node that hosts the aggregate of
// volume (looked up through the cluster named by creds.sClusterName), else the last reachable
// one off those nodes, else the first one listed. name receives the address when there is
// one. False, with error 60002 on the item, when ontap does not list exactly one vserver.
bool ChooseClusterDataInterface(const InterfaceChoiceContext &context,
                                const _NAArrayNameAndCreds &creds, const std::string &volume,
                                ManageONTAP &ontap, std::string &name);

// 7-mode: the first alias of the file server that answers, else its first alias; without
// probing the first alias. name is left alone when the aliases cannot be read.
void ChooseFilerAlias(const InterfaceChoiceContext &context, ManageONTAP &ontap, std::string &name);
