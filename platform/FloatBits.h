// A float's IEEE-754 bit pattern and back, for files that must keep floats exactly.
#pragma once

#include <cstdint>
#include <cstring>

namespace hm {

inline uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

inline float BitsFloat(uint32_t u) {
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

}  // namespace hm
