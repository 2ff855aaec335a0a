#include "apps/Showcase.h"

#include <vector>

#include "level/LevelGenerator.h"

namespace hm {

std::string Showcase::CheckKind(std::string_view name) {
  for (std::string_view k : kKinds)
    if (k == name) return "";
  std::string all;
  for (std::string_view k : kKinds) all += (all.empty() ? "" : "|") + std::string(k);
  return "--showcase wants one of " + all;
}

bool Showcase::Place(std::string_view kind) {
  LevelGenerator* gen = LevelGenerator::instance;
  if (!gen || gen->levelPoints().size() < 3) return false;
  // The flat start runs from points[0] to points[1]; the first riser rises from there. The box stands on
  // the start, 0.6 from its left end.
  const Vec3 start = gen->levelPoints()[0], riserFoot = gen->levelPoints()[1], riserTop = gen->levelPoints()[2];
  const Vec3 box = start + Vec3{0.6f, 0, 0};
  if (kind == "saw")
    gen->PlaceSaw({box + Vec3{0.55f, 0, 0}, riserFoot});
  else if (kind == "dog")
    gen->PlaceDog(box + Vec3{0.8f, 0.15f, 0});
  else if (kind == "spike")
    gen->PlaceSpike(box + Vec3{0.6f, 0, 0});
  else if (kind == "fist")  // halfway up the first riser, punching back across the start at the box
    gen->PlaceFist((riserFoot + riserTop) * 0.5f, riserFoot.x - box.x);
  else if (kind == "tap")
    gen->PlaceTap(box + Vec3{0, 2.0f, 0});
  else if (kind == "spider")
    gen->PlaceSpider(box + Vec3{0, 2.4f, 0});
  else
    return false;
  return true;
}

}  // namespace hm
