// The media-management configuration reader: named parameters of the product
// ("MMS2_..."), each an integer value, answered from the world's table
// (sim::TheWorld().product.mmConfig). As with KDMMSnapAPI, the constructor's argument selects
// the database and only 2 holds parameters.
#pragma once
#include "mmdb/Database.h"

#include <cstdint>

// One configuration parameter; only nValue carries the value.
struct MMConfigsParam {
    char szAttr1[256] = {};
    std::int32_t nValue = 0;
    std::int32_t iAttr3 = 0;
    std::int32_t iAttr4 = 0;
    std::int32_t iAttr5 = 0;
    std::int32_t iAttr6 = 0;
    std::int32_t iAttr7 = 0;
    std::int32_t iAttr8 = 0;
};

class KDMMconfig {
  public:
    explicit KDMMconfig(int database);
    KDMMconfig(const KDMMconfig &) = delete;
    KDMMconfig &operator=(const KDMMconfig &) = delete;

    // 0 when the parameter exists: param.nValue is its value and szAttr1 its name (cut to
    // 255 characters). Otherwise non-zero and param unchanged.
    int getMMConfigsParam(const char *name, MMConfigsParam &param);

  private:
    bool m_known;
};

// Answer of getMMConfigsParam for a parameter that does not exist.
constexpr int kMMConfigNotFound = 1;
