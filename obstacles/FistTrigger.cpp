/*
 * Turns a tagged glove's entry into a 0.025 recoil and half-second hold, while `punch` is set.
 */
#include "obstacles/FistTrigger.h"

#include "obstacles/Fist.h"
#include "platform/Scene.h"
#include "platform/physics/Collider.h"

namespace hm {

void FistTrigger::OnTriggerEnter(Collider& other) {
  Fist* f = fist.get();
  if (f && other.CompareTag(fistTag_) && f->punch) f->OnPunch(0.025f, 0.5f);
}

}  // namespace hm
