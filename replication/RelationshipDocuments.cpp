// The relationship manager's start: the reservations and SVM mappings of the request, read
// from the JSON documents the host hands over.
#include "host/HostVocabulary.h"
#include "kd/EvDebug.h"
#include "replication/RelationshipMgmt.h"
#include "json/kdjson.h"

namespace {

const char *const kInitTag = "NARelationshipMgmt::Initialize";
const char *const kRelTag = "KDSnapNetApp::GetRelationshipInfoFromDB";
const char *const kMapTag = "KDSnapNetApp::GetSVMMappingFromDB";
// Parentheses matter here: they give 88 dashes, while braces would pick the initializer-list
// constructor and give a two-character string.
const std::string kSeparator(88, '-');

const char *Shown(const std::string &text) {
    return text.empty() ? "EMPTY" : text.c_str();
}

bool ReadInt(const kdjson::Object &object, const char *key, std::int32_t &out) {
    if (!object.has<kdjson::Number>(key))
        return false;
    out = DocumentInt32(object.get<kdjson::Number>(key));
    return true;
}

// A present but empty string counts as read. GetSVMMappingFromDB relies on that for the SVM names
// it has to fill in.
bool ReadText(const kdjson::Object &object, const char *key, std::string &out) {
    if (!object.has<kdjson::String>(key))
        return false;
    out = object.get<kdjson::String>(key);
    return true;
}

// One end of a reservation; an empty object leaves the end at its defaults.
bool ReadEnd(const kdjson::Object &end, _DBRelationEntity &entity) {
    if (end.empty())
        return true;
    if (!ReadInt(end, "ArrayNum", entity.ArrayNum) ||
        !ReadText(end, "EntityName", entity.EntityName) ||
        !ReadText(end, "EntityId", entity.EntityId) || !ReadInt(end, "Flags", entity.Flags))
        return false;
    // The split does not decide the outcome: "svm1:vol1" fills both names, while a name without a
    // colon leaves them empty and the end is still accepted.
    ParseRelationshipPath(entity.EntityName, entity.sSVMName, entity.sVolumeName);
    return true;
}

// Both ends must be present as objects, though either may be empty. The source end is looked up as
// "SrcEnitty", so respelling the key here would refuse documents that carry this form. The status
// is not read from the document and stays at RELATION_STATUS_NONE.
bool ReadReservation(const kdjson::Object &element, _DBRelationshipInfo &record) {
    if (!element.has<kdjson::Object>("SrcEnitty") || !element.has<kdjson::Object>("TgtEntity"))
        return false;
    return ReadInt(element, "ReplicaGroupId", record.ReplicaGroupId) &&
           ReadText(element, "GroupId", record.GroupId) &&
           ReadInt(element, "GroupType", record.GroupType) &&
           ReadInt(element, "Flags", record.Flags) &&
           ReadEnd(element.get<kdjson::Object>("SrcEnitty"), record.SrcEnitty) &&
           ReadEnd(element.get<kdjson::Object>("TgtEntity"), record.TgtEntity);
}

void LogReservation(KDUint64 jobId, const _DBRelationshipInfo &r) {
    EvDebug log;
    log.DebugLvl(kRelTag, 3, jobId, "Replica Group Id : [%d]", r.ReplicaGroupId);
    log.DebugLvl(kRelTag, 0, jobId, "RelationshipId: [%s]", Shown(r.GroupId));
    log.DebugLvl(kRelTag, 3, jobId, "Relationship Type : [%d]", r.GroupType);
    log.DebugLvl(kRelTag, 3, jobId, "Relationship Flags: [%d]", r.Flags);
    log.DebugLvl(kRelTag, 3, jobId, "Source ControlHost: [%d]", r.SrcEnitty.ArrayNum);
    log.DebugLvl(kRelTag, 0, jobId, "Source Volume Path: [%s]", Shown(r.SrcEnitty.EntityName));
    log.DebugLvl(kRelTag, 3, jobId, "Source Volume Id: [%s]", Shown(r.SrcEnitty.EntityId));
    log.DebugLvl(kRelTag, 3, jobId, "Source Entity Flags: [%d]", r.SrcEnitty.Flags);
    log.DebugLvl(kRelTag, 3, jobId, "Target ControlHost: [%d]", r.TgtEntity.ArrayNum);
    log.DebugLvl(kRelTag, 0, jobId, "Target Volume Path: [%s]", Shown(r.TgtEntity.EntityName));
    log.DebugLvl(kRelTag, 3, jobId, "Target Volume Id: [%s]", Shown(r.TgtEntity.EntityId));
    log.DebugLvl(kRelTag, 3, jobId, "Target Entity Flags: [%d]", r.TgtEntity.Flags);
    log.DebugLvl(kRelTag, 0, jobId, "%s", kSeparator.c_str());
}

bool ReadMapping(const kdjson::Object &element, _DBSVMMapping &record) {
    if (!ReadInt(element, "SrcArrayNum", record.SrcArrayNum) ||
        !ReadInt(element, "TgtArrayNum", record.TgtArrayNum) ||
        !ReadInt(element, "Flags", record.Flags) ||
        !ReadInt(element, "ReplicaPairId", record.ReplicaPairId) ||
        !ReadInt(element, "ArchGroupCopyId", record.ArchGroupCopyId) ||
        !ReadText(element, "SrcArrayName", record.SrcArrayName) ||
        !ReadText(element, "TgtArrayName", record.TgtArrayName))
        return false;
    // The UUIDs are optional: a missing one leaves its field empty without failing the mapping,
    // and GetArrayIdForSVMUUID then cannot find that end by its real UUID.
    ReadText(element, "SrcArrayUUID", record.SrcArrayUUID);
    ReadText(element, "TgtArrayUUID", record.TgtArrayUUID);
    return true;
}

void LogMapping(KDUint64 jobId, const _DBSVMMapping &m) {
    EvDebug log;
    log.DebugLvl(kMapTag, 3, jobId, "Source ControlHost: [%d]", m.SrcArrayNum);
    log.DebugLvl(kMapTag, 3, jobId, "Source SVM: [%s]", Shown(m.SrcArrayName));
    log.DebugLvl(kMapTag, 3, jobId, "Target ControlHost: [%d]", m.TgtArrayNum);
    log.DebugLvl(kMapTag, 3, jobId, "Target SVM: [%s]", Shown(m.TgtArrayName));
    log.DebugLvl(kMapTag, 3, jobId, "Flags             : [%d]", m.Flags);
    log.DebugLvl(kMapTag, 3, jobId, "ArchGroupCopyId   : [%d]", m.ArchGroupCopyId);
    log.DebugLvl(kMapTag, 3, jobId, "ReplicaPairId     : [%d]", m.ReplicaPairId);
    log.DebugLvl(kMapTag, 3, jobId, "Source SVM UUID     : [%s]", Shown(m.SrcArrayUUID));
    log.DebugLvl(kMapTag, 3, jobId, "Target SVM UUID     : [%s]", Shown(m.TgtArrayUUID));
}

// Walks the elements of a parsed document: skips empty objects, hands every other object to
// read; false at the first element that is no object or that read refuses.
template <typename Read> bool ForEachElement(const kdjson::Array &array, Read &&read) {
    // Counts positions in step with the loop, because the element is fetched from the array by
    // index. The increment sits in the fetch, before the empty test, so a skipped object still
    // advances it: when the first of two elements is {}, the second is read at index 1.
    std::uint32_t index = 0;
    for (const kdjson::Value &value : array.values()) {
        if (!value.is<kdjson::Object>())
            return false;
        const kdjson::Object &element = array.get<kdjson::Object>(index++);
        if (!element.empty() && !read(element))
            return false;
    }
    return true;
}

} // namespace

// Keeps the cache pointer without checking it or taking ownership, so the cache must outlive the
// manager. Initialize rejects a null cache; the copy and application ids stay 0 until it reads
// them.
NARelationshipMgmt::NARelationshipMgmt(NAConnectionObjectCache *cache, const KDUint64 &jobId)
    : pConnCache(cache), llJobId(jobId), eRelationshipType(RELATIONSHIP_TYPE_NONE), iCopyId(0),
      iAppId(0), bMirrorVaultToTertiary(false) {}

// Runs the steps as one chain that stops at the first failure and logs its text. The order carries
// preconditions: the cache is tested first because filling mapping names calls through it, and
// GetRelationshipInfoFromDB refuses a null item before the direct GetValue calls below. A failure
// does not undo earlier steps, so the lists may already be filled when false comes back.
bool NARelationshipMgmt::Initialize(KDSO::SnapInfo *item) {
    EvDebug log;
    log.DebugLvl(kInitTag, 2, llJobId, "%s",
                 "Get relationship information and SVM mapping from the database.");
    const char *failure = nullptr;
    if (!pConnCache)
        failure = "Invalid input parameters";
    else if (!GetRelationshipInfoFromDB(item))
        failure = "Failed to get relationship information from the db";
    else if (!GetSVMMappingFromDB(item))
        failure = "Failed to get SVM mapping from the db";
    else if (item->GetValue(KDSO::GET_VALUE_SUBCLINET_ID, &iAppId) != 0)
        failure = "Failed to get AppId.";
    else if (item->GetValue(KDSO::GET_VALUE_COPY_ID, &iCopyId) != 0)
        failure = "Failed to get CopyId.";
    if (failure) {
        log.DebugLvl(kInitTag, -1, llJobId, "%s", failure);
        return false;
    }
    log.DebugLvl(kInitTag, 0, llJobId, "%s",
                 "Successfully got relationship information and SVM mapping from the database.");
    return true;
}

bool NARelationshipMgmt::GetRelationshipInfoFromDB(KDSO::SnapInfo *item) {
    EvDebug log;
    if (!item) {
        log.DebugLvl(kRelTag, -1, llJobId, "%s", "SnapInfo is empty");
        return false;
    }
    // Cleared before the document is requested, so a repeated call that fails leaves no
    // reservations from the earlier one.
    vDBRelationships.clear();
    std::string text;
    if (!item->GetValueJson(KDSO::GET_ARRAY_REPL_GROUP_INFO_JSN, text)) {
        const char *message = "Failed to get relationship information from database.";
        item->SetErrorCode(HOST_ERR_STORAGE_LAYOUT, message);
        item->LogMessage(2, kRelTag, "%s", message);
        return false;
    }
    if (text.empty()) {
        log.DebugLvl(kRelTag, 0, llJobId, "%s",
                     "No relationships found in the database. Reserve new relationships");
        return true;
    }
    log.DebugLvl(kRelTag, 2, llJobId, "Relationship information: %s", text.c_str());
    kdjson::Array document;
    document.parse(text);
    // Elements gather here first, and vDBRelationships is assigned only after the whole document
    // has passed: if the third element is bad, the first two are not kept.
    std::vector<_DBRelationshipInfo> read;
    const bool wellFormed = ForEachElement(document, [&](const kdjson::Object &element) {
        _DBRelationshipInfo record;
        if (!ReadReservation(element, record))
            return false;
        read.push_back(record);
        return true;
    });
    // A document without elements fails here, unlike the empty text accepted above. One holding
    // only empty objects, such as [{}], passes and yields no reservations.
    if (document.empty() || !wellFormed) {
        log.DebugLvl(kRelTag, -1, llJobId, "Failed to parse relationship list from JSON input: %s",
                     text.c_str());
        return false;
    }
    vDBRelationships = read;
    for (const _DBRelationshipInfo &record : vDBRelationships)
        LogReservation(llJobId, record);
    return true;
}

bool NARelationshipMgmt::GetSVMMappingFromDB(KDSO::SnapInfo *item) {
    EvDebug log;
    if (!item) {
        log.DebugLvl(kMapTag, -1, llJobId, "%s", "SnapInfo is empty");
        return false;
    }
    vSVMMappings.clear();
    std::string text;
    if (!item->GetValueJson(KDSO::GET_ARRAY_REPL_PAIR_INFO_JSN, text)) {
        const char *message = "Failed to get svm mapping information from database.";
        item->SetErrorCode(HOST_ERR_STORAGE_LAYOUT, message);
        item->LogMessage(2, kMapTag, "%s", message);
        return false;
    }
    // The copy type is needed before the text is judged, because a missing mapping is acceptable
    // for a vault copy and an error for a mirror copy.
    int copyType = 0;
    if (item->GetValue(KDSO::GET_SNAP_COPY_TYPE, &copyType) != 0) {
        log.DebugLvl(kMapTag, -1, llJobId, "%s", "Failed to get snap copy type.");
        return false;
    }
    // The test for "[]" is an exact comparison, so "[ ]" goes on to the parser. Copy types other
    // than vault and mirror have no special case, and "[]" fails for them at the empty-document
    // test below.
    const bool noMapping = text.empty() || text == "[]";
    if (copyType == KDSO::SNAP_COPY_TYPE_VAULT) {
        log.DebugLvl(kMapTag, 5, llJobId, "%s", "This is a Vault copy");
        if (noMapping) {
            log.DebugLvl(kMapTag, 0, llJobId, "%s",
                         "No SVM Mapping found. This is applicable only for primary replica copy.");
            return true;
        }
    } else if (copyType == KDSO::SNAP_COPY_TYPE_MIRROR) {
        log.DebugLvl(kMapTag, 5, llJobId, "%s", "This is a Mirror copy");
        if (noMapping) {
            const std::string message =
                std::string(kMapTag) +
                " - No SVM Mapping found in the DB for the mirror copy. Mirror copy should be "
                "associated with at least one SVM mapping.";
            item->LogMessage(2, kMapTag, "%s", message.c_str());
            item->SetErrorCode(HOST_ERR_STORAGE_LAYOUT, message.c_str());
            return false;
        }
    }
    log.DebugLvl(kMapTag, 0, llJobId, "SVM Mapping : %s", text.c_str());
    kdjson::Array document;
    document.parse(text);
    std::vector<_DBSVMMapping> read;
    const bool wellFormed = ForEachElement(document, [&](const kdjson::Object &element) {
        _DBSVMMapping record;
        if (!ReadMapping(element, record))
            return false;
        read.push_back(record);
        return true;
    });
    if (document.empty() || !wellFormed) {
        log.DebugLvl(kMapTag, -1, llJobId, "Failed to parse SVM mapping from JSON input: %s",
                     text.c_str());
        return false;
    }
    // Reached only once the whole document has passed. Names are completed before the record is
    // appended, since the list receives a copy that later changes to the record would not reach.
    for (_DBSVMMapping &record : read) {
        FillMappingName(record.SrcArrayName, record.SrcArrayNum);
        FillMappingName(record.TgtArrayName, record.TgtArrayNum);
        vSVMMappings.push_back(record);
        LogMapping(llJobId, record);
    }
    log.DebugLvl(kMapTag, 0, llJobId, "%s", kSeparator.c_str());
    for (const _DBSVMMapping &m : vSVMMappings)
        log.DebugLvl(kMapTag, 0, llJobId, "Source SVM[%s] -> Target SVM[%s]",
                     m.SrcArrayName.c_str(), m.TgtArrayName.c_str());
    log.DebugLvl(kMapTag, 0, llJobId, "%s", kSeparator.c_str());
    return true;
}

// An SVM name the document leaves empty: the name of the system its control-host id reaches.
void NARelationshipMgmt::FillMappingName(std::string &name, int controlHostId) {
    if (!name.empty())
        return;
    // The lookup goes by control-host id alone, with an empty name and no item. If no connection
    // or system information comes back, the name stays empty and the mapping is kept, so users of
    // the list must allow for empty names.
    ManageONTAP *ontap =
        pConnCache->GetOntapConnectionObject("", nullptr, controlHostId, MONTAP_CONNECT_HTTP);
    MOSystemInfo info;
    if (ontap && ontap->GetSystemInformation(info) == 1)
        name = info.sSystemName;
}

// The type is written with a leading :: because the member of the same name hides it inside the
// class.
void NARelationshipMgmt::SetRelationshipType(const ::eRelationshipType &type) {
    eRelationshipType = type;
}

// Scans in document order and tests the source before the target of each mapping, so the first
// match wins if a UUID appears more than once. The comparison is exact, including letter case.
bool NARelationshipMgmt::GetArrayIdForSVMUUID(const std::string &uuid,
                                              std::int32_t &controlHostId) {
    for (const _DBSVMMapping &mapping : vSVMMappings) {
        if (mapping.SrcArrayUUID == uuid) {
            controlHostId = mapping.SrcArrayNum;
            return true;
        }
        if (mapping.TgtArrayUUID == uuid) {
            controlHostId = mapping.TgtArrayNum;
            return true;
        }
    }
    return false;
}

ManageONTAP *NARelationshipMgmt::Connection(const std::string &name, KDSO::SnapInfo *item,
                                            int controlHostId) {
    ManageONTAP *ontap =
        pConnCache->GetOntapConnectionObject(name, item, controlHostId, MONTAP_CONNECT_HTTP);
    // An object from the cache counts only once OpenConnection reports 1, so callers need a single
    // null test for both a missing object and a failed opening.
    return ontap && ontap->OpenConnection() == 1 ? ontap : nullptr;
}
