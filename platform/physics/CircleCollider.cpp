/*
 * Passes one circle on in unscaled local units; SetRadius and SetOffset request its rebuild.
 */
#include "platform/physics/CircleCollider.h"

namespace hm {

void CircleCollider::BuildShapes(ShapeSink& sink) const { sink.Circle(offset, radius); }

}  // namespace hm
