/*
 * Gives the world one box, unrotated in local space; SetSize and SetOffset request its rebuild.
 */
#include "platform/physics/BoxCollider.h"

namespace hm {

void BoxCollider::BuildShapes(ShapeSink& sink) const { sink.Box(offset, size, 0); }

}  // namespace hm
