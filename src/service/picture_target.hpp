#pragma once

// What a picked or uploaded picture is for.

#include <cstdint>

namespace svc {

// What a picked or uploaded picture is for.
enum class PictureTarget : std::int64_t {
  None = 0,  // files attached in the composer
  Profile = 1,
  GroupIcon = 2,
};

}  // namespace svc
