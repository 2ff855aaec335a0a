/*
 * Names an obstacle from any of its parts by climbing to the topmost parent and testing that
 * root's components in a fixed order.
 */
#include "obstacles/ObstacleKind.h"

#include "obstacles/Dog.h"
#include "obstacles/Dogie.h"
#include "obstacles/Fist.h"
#include "obstacles/Saw.h"
#include "obstacles/Spider.h"
#include "obstacles/Spike.h"
#include "obstacles/WaterTap.h"
#include "platform/GameObject.h"

namespace hm {

std::string_view ObstacleKind(const GameObject* part) {
  if (!part) return "";
  const Transform* t = &part->transform();
  while (t->parent()) t = t->parent();
  const GameObject& root = t->gameObject();
  // The first match wins, and only the root is asked: a Saw on a child object does not count.
  if (root.GetComponent<Saw>()) return "saw";
  if (root.GetComponent<Dog>() || root.GetComponent<Dogie>()) return "dog";
  if (root.GetComponent<Spike>()) return "spike";
  if (root.GetComponent<Fist>()) return "fist";
  if (root.GetComponent<WaterTap>()) return "tap";
  if (root.GetComponent<Spider>()) return "spider";
  return "";
}

}  // namespace hm
