// NARelationshipMgmt: chooses, for each source of a replication request, the SnapMirror or
// SnapVault relationship that carries its snapshot. It reads the request's reservations and
// SVM mappings (JSON documents the host hands over), re-uses a reservation whose destination
// still has the relationship in a usable state, and otherwise picks one of the relationships
// the source array reports, checks it on its destination and reserves it in the database.
// One manager lives for one call of the preparation and is used on that call's thread.
#pragma once
#include "array/ConnectionCache.h"
#include "replication/RelationshipRecords.h"

#include <string>
#include <vector>

class NARelationshipMgmt {
  public:
    NARelationshipMgmt(NAConnectionObjectCache *cache, const KDUint64 &jobId);
    NARelationshipMgmt(const NARelationshipMgmt &) = delete;
    NARelationshipMgmt &operator=(const NARelationshipMgmt &) = delete;

    // Reads both documents, the AppId and the CopyId through the item.
    bool Initialize(KDSO::SnapInfo *item);
    bool GetRelationshipInfoFromDB(KDSO::SnapInfo *item);
    bool GetSVMMappingFromDB(KDSO::SnapInfo *item);
    void SetRelationshipType(const eRelationshipType &type);
    // The control-host id of the SVM of this UUID in the mappings; id unchanged when none.
    bool GetArrayIdForSVMUUID(const std::string &uuid, std::int32_t &controlHostId);

    // The relationship for the source: its source path, destination SVM and destination path,
    // and whether it is an SVM-DR constituent. False with error 62008 on the item.
    bool GetRelationshipTargetForSource(const _NASnapInfo &source, std::string &sourcePath,
                                        std::string &destinationServer,
                                        std::string &destinationPath, bool &constituent);
    bool GetRelationshipsFromSourceSVM(const _NASnapInfo &source,
                                       std::vector<SVSMRelationshipInfo> &relationships);
    bool IsRelationshipValidOnSource(const std::string &id,
                                     const std::vector<SVSMRelationshipInfo> &relationships,
                                     eRelationStatus &status);
    bool IsRelationshipValidOnDestination(const std::string &id, const std::string &svm,
                                          const std::string &volume, eRelationStatus &status);
    // Reserves the relationship for the source in the database and hands its replica group
    // id to the source's item.
    bool ReserveRelationshipForSource(const _NASnapInfo &source, const std::string &id,
                                      ::eRelationshipType type, const std::string &srcSvm,
                                      const std::string &srcVolume, const std::string &dstSvm,
                                      const std::string &dstVolume, bool constituent);

    NAConnectionObjectCache *pConnCache;
    std::vector<_DBRelationshipInfo> vDBRelationships;
    std::vector<_DBSVMMapping> vSVMMappings;
    KDUint64 llJobId;
    ::eRelationshipType eRelationshipType;
    std::int32_t iCopyId;
    std::int32_t iAppId;
    bool bMirrorVaultToTertiary;

  private:
    bool PassOne(const _NASnapInfo &source, const std::vector<SVSMRelationshipInfo> &found,
                 std::string &sourcePath, std::string &destinationServer,
                 std::string &destinationPath, bool &constituent, bool &stopped);
    bool PassTwo(const _NASnapInfo &source, const std::vector<SVSMRelationshipInfo> &found,
                 std::string &sourcePath, std::string &destinationServer,
                 std::string &destinationPath, bool &constituent);
    const _DBSVMMapping *ConformingMapping(const _NASnapInfo &source,
                                           const SVSMRelationshipInfo &relationship) const;
    ManageONTAP *Connection(const std::string &name, KDSO::SnapInfo *item, int controlHostId);
    void FillMappingName(std::string &name, int controlHostId);
};
