#include "obstacles/HideAfter.h"

#include "platform/Scene.h"
#include "platform/Time.h"

namespace hm {

// Timed from OnEnable in Update rather than with a delayed call: a delayed call would still fire after
// the object was switched off and on again, cutting the new appearance short.
void HideAfter::OnEnable() { shownAt_ = Time::time(); }

void HideAfter::Update() {
  if (Time::time() - shownAt_ < seconds) return;
  for (auto& o : alsoHide)
    if (o) o->SetActive(false);
  gameObject().SetActive(false);
}

void HideAfter::RemapReferences(const CloneMap& map) {
  for (auto& o : alsoHide) o.Remap(map);
}

}  // namespace hm
