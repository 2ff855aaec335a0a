// A marker the scene puts on an object; it does nothing of its own.
#pragma once

#include "platform/Component.h"

namespace hm {

class SimplePhysics : public Behaviour<SimplePhysics> {};

}  // namespace hm
