// The database client's replication records: a replica entity (one volume of a relationship),
// a replica group (one relationship) and the update request that carries both.
//
// Choices where the callers leave them to the client:
// - addReplEntity numbers the entities of a request from 1 in the order they are added; a
//   group names its two volumes by those numbers (0: no entity, as for a group that is only
//   marked externally deleted). The flag of addReplEntity and addReplGroup is accepted and
//   changes nothing.
// - addReplGroup keeps a copy of the group as it is at the call. After updateReplicaGroups
//   the request's group list holds the database's answer: every group in the order sent,
//   with the replica group id the database holds it under and its error code (0 accepted,
//   greater than 0 refused) and text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class SMReplicaEntityInfo {
  public:
    void setArrayNum(int arrayNum) { m_arrayNum = arrayNum; }
    void setEntityId(const std::string &id) { m_entityId = id; }
    void setEntityName(const std::string &name) { m_entityName = name; }
    void setEntityType(int type) { m_entityType = type; }
    int getArrayNum() const { return m_arrayNum; }
    const std::string &getEntityId() const { return m_entityId; }
    const std::string &getEntityName() const { return m_entityName; }
    int getEntityType() const { return m_entityType; }

  private:
    int m_arrayNum = 0;
    std::string m_entityId;
    std::string m_entityName;
    int m_entityType = 0;
};

class SMReplicaGroupInfo {
  public:
    void setGroupId(const std::string &id) { m_groupId = id; }
    const std::string &getGroupId() const { return m_groupId; }
    void setGroupType(int type) { m_groupType = type; }
    int getGroupType() const { return m_groupType; }
    void setSrcEntityId(int id) { m_srcEntityId = id; }
    int getSrcEntityId() const { return m_srcEntityId; }
    void setTgtEntityId(int id) { m_tgtEntityId = id; }
    int getTgtEntityId() const { return m_tgtEntityId; }
    void setFlags(std::uint64_t flags) { m_flags = flags; }
    std::uint64_t getFlags() const { return m_flags; }
    void setReplicaGroupId(int id) { m_replicaGroupId = id; }
    int getReplicaGroupId() const { return m_replicaGroupId; }
    void setError(int code, const std::string &text) {
        m_errorCode = code;
        m_errorString = text;
    }
    int getErrorCode() const { return m_errorCode; }
    const std::string &getErrorString() const { return m_errorString; }

  private:
    std::string m_groupId;
    int m_groupType = 0;
    int m_srcEntityId = 0;
    int m_tgtEntityId = 0;
    std::uint64_t m_flags = 0;
    int m_replicaGroupId = 0;
    int m_errorCode = 0;
    std::string m_errorString;
};

class SMArrayReplicaInfo {
  public:
    typedef std::vector<SMReplicaGroupInfo>::iterator GroupIterator;

    // The entity's number within the request.
    int addReplEntity(const SMReplicaEntityInfo &entity, bool flag);
    void addReplGroup(const SMReplicaGroupInfo &group, bool flag);
    GroupIterator ReplicaGroupListBegin() { return m_groups.begin(); }
    GroupIterator ReplicaGroupListEnd() { return m_groups.end(); }

    const std::vector<SMReplicaEntityInfo> &Entities() const { return m_entities; }
    std::vector<SMReplicaGroupInfo> &Groups() { return m_groups; }

  private:
    std::vector<SMReplicaEntityInfo> m_entities;
    std::vector<SMReplicaGroupInfo> m_groups;
};
