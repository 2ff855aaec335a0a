// One box of the shop: whether it is unlocked, painted and worn, and its colour. The shop file stores
// exactly these four fields, in this order.
#pragma once

#include <array>

namespace hm {

struct Box {
  bool unlocked = false;  ///< unlocked: it may be painted
  bool painted = false;   ///< painted: it may be worn
  bool selected = false;  ///< the player wears this box (exactly one box of the shop)
  /// Red, green, blue, alpha, each 0..1 (Core::ToArray / Core::FromArray). Kept bit for bit through a
  /// save and a load, whatever the floats hold.
  std::array<float, 4> colorValue{1, 1, 1, 1};
};

}  // namespace hm
