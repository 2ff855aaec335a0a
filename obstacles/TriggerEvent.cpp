#include "obstacles/TriggerEvent.h"

#include "platform/Scene.h"

namespace hm {

void TriggerEvent::RemapReferences(const CloneMap& map) {
  for (Listeners* list : {&OnEnter, &OnStay, &OnExit})
    for (Listener& l : *list) l.target.Remap(map);
}

void TriggerEvent::Fire(const Listeners& listeners) {
  // A listener may switch things off; a target gone meanwhile is skipped.
  for (const Listener& l : listeners)
    if (Component* c = l.target.get(); c && l.call) l.call(*c);
}

}  // namespace hm
