/*
 * Switches on one random phrase per activation and leaves the others as they are.
 */
#include "obstacles/MobDialogue.h"

#include "platform/Random.h"
#include "platform/Scene.h"

namespace hm {

void MobDialogue::OnEnable() {
  if (phrases.empty()) return;
  // The upper bound is excluded: three phrases give 0 to 2.
  const int i = Random::Range(0, static_cast<int>(phrases.size()));
  if (GameObject* phrase = phrases[static_cast<size_t>(i)].get()) phrase->SetActive(true);
}

void MobDialogue::RemapReferences(const CloneMap& map) {
  for (auto& p : phrases) p.Remap(map);
}

}  // namespace hm
