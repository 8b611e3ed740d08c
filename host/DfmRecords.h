// The records that the OCUM/DFM server objects exchange with their callers: plain values with
// default member initialisers and member-wise copies. Clear keeps a few fields in two records:
// DataSetInfo keeps sText2 and stStatus, RestorePathInfoDfm resets only its own three fields.
#pragma once
#include "host/records/BackupRecords.h"
#include "host/records/DataSetRecords.h"
#include "host/records/MemberRecords.h"
#include "host/records/StorageServiceRecords.h"
