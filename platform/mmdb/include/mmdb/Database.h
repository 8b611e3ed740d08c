// The databases a product client can be made for.
#pragma once

// The snapshot engine's database: the array management and the media-management
// configuration. The only one the stand-ins hold.
constexpr int kSnapDatabase = 2;
