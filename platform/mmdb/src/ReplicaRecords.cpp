/*
 * Appends replica entities and groups to separate lists, without checking for duplicates.
 */
#include "mmdb/ReplicaRecords.h"

int SMArrayReplicaInfo::addReplEntity(const SMReplicaEntityInfo &entity, bool) {
    m_entities.push_back(entity);
    // Size after the append, so the first entity yields 1, not 0.
    return static_cast<int>(m_entities.size());
}

void SMArrayReplicaInfo::addReplGroup(const SMReplicaGroupInfo &group, bool) {
    m_groups.push_back(group);
}
