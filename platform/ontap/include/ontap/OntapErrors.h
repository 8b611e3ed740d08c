// Error numbers that ManageONTAP and the management-server objects keep as their last error.
#pragma once

enum MOErrorNumber : int {
    MO_ERR_NONE = 0,
    MO_ERR_CONNECTION = 2, // no or unknown host name
    MO_ERR_OUT_OF_SPACE = 8,
    MO_ERR_MAX_SNAPSHOTS = 9,
    MO_ERR_SNAPSHOT_BUSY = 11,
    MO_ERR_INVALID_ARGUMENT = 13,
    MO_ERR_NOT_SUPPORTED = 14, // the operation does not exist in this mode
    MO_ERR_NO_VSERVER = 15,
    MO_ERR_NOT_FOUND = 16,
    MO_ERR_NAME_IN_USE = 17,
    MO_ERR_LUN_MAPPED = 19,
    MO_ERR_AUTHENTICATION = 33,
    MO_ERR_SOCKET_CONNECT = 34, // host known but unreachable
    MO_ERR_CLONE_SPLIT_IN_PROGRESS = 35,
    MO_ERR_IGROUP_OSTYPE_MISMATCH = 39,
    MO_ERR_NO_VOLUME = 42,
    MO_ERR_VOLUME_CLONE_NOT_POSSIBLE = 44,
    MO_ERR_VOLUME_OFFLINE = 52,
    MO_ERR_NOT_FOUND_ON_SERVER = 54,
    MO_ERR_BUSY_SNAPSHOTS = 78,
    MO_ERR_NO_STORAGE_SERVICE = 87,
    MO_ERR_NO_DATASET = 88,
    MO_ERR_VOLUME_READ_ONLY = 95,
    MO_ERR_VOLUME_CLONE_NOT_SUPPORTED = 96,
    MO_ERR_TRANSFER_IN_PROGRESS = 103,
};
