// A marker the scene puts on an object; it does nothing of its own.
#pragma once

#include "platform/Component.h"

namespace hm {

class PopUp : public Behaviour<PopUp> {};

}  // namespace hm
