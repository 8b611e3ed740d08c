// The records that ManageONTAP exchanges with its callers: plain values with default member
// initialisers, member-wise copies and, where a record has one, a Clear that restores the
// defaults (SVSMRelationshipInfo and _SVSMRelationshipProgressInfo keep one field each).
#pragma once
#include "host/records/LunRecords.h"
#include "host/records/OntapTypes.h"
#include "host/records/RelationshipRecords.h"
#include "host/records/ShareRecords.h"
#include "host/records/SystemRecords.h"
#include "host/records/VolumeRecords.h"
