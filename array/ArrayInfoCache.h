// The per-call cache of array entries, looked up by array name or by control-host id.
//
// One cache lives on an entry point's stack for one call. Entries are appended in order and
// never evicted or replaced; a look-up answers a copy of the first match. Every operation
// holds the cache's own lock for its whole duration, so workers may share the cache; where a
// connection cache calls in while holding one of its locks, this lock is the inner one.
#pragma once
#include "host/ArrayNameAndCreds.h"
#include "kd/KdCriticalSection.h"
#include "kd/KdTypes.h"

#include <string>
#include <vector>

class NAArrayInfoCache {
  public:
    explicit NAArrayInfoCache(KDUint64 jobId);
    NAArrayInfoCache(const NAArrayInfoCache &) = delete;
    NAArrayInfoCache &operator=(const NAArrayInfoCache &) = delete;

    // True with the first entry whose name equals name (exact, case-sensitive) in record;
    // otherwise record is unchanged.
    bool GetArrayInfo(const std::string &name, _NAArrayNameAndCreds &record);
    // True with the first entry of this control-host id in record; id 0 is refused.
    bool GetArrayInfoByControlHostId(int controlHostId, _NAArrayNameAndCreds &record);
    // Appends a copy. Always true.
    bool AddArrayInfo(const _NAArrayNameAndCreds &record);

  private:
    KDUint64 llJobId;
    KdCriticalSection csLock;
    std::vector<_NAArrayNameAndCreds> vArrays;
};
