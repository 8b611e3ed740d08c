// Basic integer types shared by the maker's libraries and the plug-in.
#pragma once
#include <cstdint>

typedef std::uint64_t KDUint64;
typedef std::int64_t KDInt64;
