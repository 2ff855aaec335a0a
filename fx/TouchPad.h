// A marker the scene puts on an object; it does nothing of its own.
#pragma once

#include "platform/Component.h"

namespace hm {

class TouchPad : public Behaviour<TouchPad> {};

}  // namespace hm
