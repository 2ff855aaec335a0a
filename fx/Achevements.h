// A marker the scene puts on an object; it does nothing of its own.
#pragma once

#include "platform/Component.h"

namespace hm {

class Achevements : public Behaviour<Achevements> {};

}  // namespace hm
