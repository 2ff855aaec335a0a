#include "platform/render/RenderRegistry.h"

namespace hm {

uint64_t CreationStamp::Next() {
  static uint64_t counter = 0;
  return ++counter;
}

RenderRegistry& RenderRegistry::Get() {
  static RenderRegistry* registry = [] {
    auto* r = new RenderRegistry;  // never destroyed: components may leave it during static teardown
    r->sprites.reserve(2048);
    r->masks.reserve(32);
    r->polylines.reserve(64);
    r->particles.reserve(64);
    r->cameras.reserve(4);
    r->canvases.reserve(64);  // a speech bubble on every dog and spider copy
    return r;
  }();
  return *registry;
}

}  // namespace hm
