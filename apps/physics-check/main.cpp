// Steps one seeded world through the physics layer and prints every body's pose as exact numbers, so the
// native build and the web build can be compared line by line (scripts/web-check.sh does).
//   hollowmere-physics-check [seed] [steps]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CircleCollider.h"
#include "platform/physics/DistanceJoint.h"
#include "platform/physics/EdgeCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "player/Physics.h"

namespace hm {
namespace {

// A cast-and-move body that hops whenever it stands: the casts take part in the comparison too.
class Hopper : public Behaviour<Hopper, Physics> {
 public:
  Vec2 ownVelocity() const { return velocity; }

 protected:
  // Sideways speed is given only off the ground, so the body travels right by hopping: each
  // grounded call stops it and sets an upward speed of 5, each airborne one steers it at 2.5.
  void ComputeVelocity() override {
    targetVelocity.x = grounded ? 0 : 2.5f;
    if (grounded) velocity.y = 5;
  }
};

// Folds the float's bit pattern into the hash one byte at a time, lowest first, by xor and then a
// wrapping multiply. Shifts pick the bytes, so the machine's byte order doesn't matter, and values
// that differ in a single bit, even 0 and -0, feed it different bytes.
uint64_t Mix(uint64_t h, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  for (int i = 0; i < 4; ++i) h = (h ^ ((bits >> (8 * i)) & 0xffu)) * 1099511628211ull;
  return h;
}

int Run(uint64_t seed, int steps) {
  Scene scene(seed);
  scene.clock().fixedDeltaTime = 0.02f;
  PhysicsWorld world(scene, {0, -9.81f});

  std::vector<Vec2> pts{{-4, 0}, {0, 0}};
  for (int i = 0; i < 40; ++i) {
    // A copy, since the push_back calls below may move the vector's storage.
    Vec2 p = pts.back();
    // About one step in five goes down. Each step adds a riser and then a tread: from (0, 0) with
    // rise 0.4 and width 1.5 come (0, 0.4) and (1.5, 0.4).
    float rise = Random::Value() < 0.2f ? -Random::Range(0.2f, 0.6f) : Random::Range(0.2f, 0.6f);
    pts.push_back(p + Vec2{0, rise});
    pts.push_back(p + Vec2{Random::Range(1.0f, 2.0f), rise});
  }
  scene.CreateObject("stairs").AddComponent<EdgeCollider>().SetPoints(pts);

  std::vector<GameObject*> bodies;
  for (int i = 0; i < 16; ++i) {
    GameObject& o = scene.CreateObject("body" + std::to_string(i));
    // Braces evaluate their draws left to right, where function arguments could be drawn in an
    // order that differs between compilers.
    o.transform().SetPosition({Random::Range(-3.0f, 40.0f), Random::Range(4.0f, 12.0f), 0});
    o.transform().SetRotation(Random::Range(0.0f, 90.0f));
    o.AddComponent<Rigidbody>(BodyType::Dynamic);
    if (i % 2)
      o.AddComponent<BoxCollider>().size = {Random::Range(0.3f, 0.8f), Random::Range(0.3f, 0.8f)};
    else
      o.AddComponent<CircleCollider>().radius = Random::Range(0.15f, 0.4f);
    bodies.push_back(&o);
  }
  GameObject& spider = scene.CreateObject("spider");
  spider.transform().SetPosition({6, 8, 0});
  spider.AddComponent<Rigidbody>(BodyType::Dynamic);
  spider.AddComponent<CircleCollider>().radius = 0.2f;
  DistanceJoint& thread = spider.AddComponent<DistanceJoint>();
  thread.connectedAnchor = {7, 10};
  bodies.push_back(&spider);

  GameObject& box = scene.CreateObject("box");
  box.transform().SetPosition({-2, 0.6f, 0});
  box.AddComponent<Rigidbody>(BodyType::Kinematic);
  box.AddComponent<BoxCollider>().size = {0.8f, 0.8f};
  box.AddComponent<Hopper>();
  bodies.push_back(&box);

  scene.Load();
  for (int i = 0; i < steps; ++i) {
    // Halfway through, the joint is set to a length of 1, so the comparison also covers a joint
    // changed in motion; with 600 steps this comes just before the 301st tick.
    if (i == steps / 2) thread.SetDistance(1.0f);
    scene.Tick(0.02f);
  }

  uint64_t hash = 1469598103934665603ull;
  for (GameObject* o : bodies) {
    Rigidbody& rb = *o->GetComponent<Rigidbody>();
    Vec2 p = rb.position(), v = rb.velocity();
    float a = rb.rotation();
    // Nine significant digits are enough to tell any two different floats apart, so equal lines
    // mean equal values.
    std::printf("%s %.9g %.9g %.9g %.9g %.9g\n", o->name().c_str(), p.x, p.y, a, v.x, v.y);
    // The order of the bodies and of these five values is part of the hash.
    for (float f : {p.x, p.y, a, v.x, v.y}) hash = Mix(hash, f);
  }
  std::printf("hash %016llx\n", static_cast<unsigned long long>(hash));
  return 0;
}

}  // namespace
}  // namespace hm

int main(int argc, char** argv) {
  // Text that isn't a number parses as 0; with 0 steps the loop is skipped and the poses after
  // loading are printed.
  uint64_t seed = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 7;
  int steps = argc > 2 ? std::atoi(argv[2]) : 600;
  return hm::Run(seed, steps);
}
