// Small worlds for the physics tests: a scene with a physics world and a fixed step, staircase edges,
// boxes, and a component that writes down every contact report it receives.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CircleCollider.h"
#include "platform/physics/EdgeCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace hm::test {

/// The gap between `v` and the next float away from zero: how finely a coordinate that large is held.
inline float FloatSpacing(float v) { return std::nextafter(std::fabs(v), INFINITY) - std::fabs(v); }

/// "<receiver>.<Handler>:<other object>" for every report.
class ContactLog : public Behaviour<ContactLog> {
 public:
  std::vector<std::string>* log = nullptr;
  Collision lastCollision;
  Collision enterCollision;
  int enters = 0, stays = 0, exits = 0;

  void OnCollisionEnter(const Collision& c) override {
    enterCollision = c;
    Note("CollisionEnter", c), ++enters;
  }
  void OnCollisionStay(const Collision& c) override { Note("CollisionStay", c), ++stays; }
  void OnCollisionExit(const Collision& c) override { Note("CollisionExit", c), ++exits; }
  void OnTriggerEnter(Collider& c) override { Note("TriggerEnter", c), ++enters; }
  void OnTriggerStay(Collider& c) override { Note("TriggerStay", c), ++stays; }
  void OnTriggerExit(Collider& c) override { Note("TriggerExit", c), ++exits; }

 private:
  void Note(const char* what, const Collision& c) {
    lastCollision = c;
    if (log) log->push_back(gameObject().name() + "." + what + ":" + c.gameObject->name());
  }
  void Note(const char* what, Collider& c) {
    if (log) log->push_back(gameObject().name() + "." + what + ":" + c.gameObject().name());
  }
};

/// A scene with a physics world, loaded, stepping 0.02 s per Tick(0.02f).
struct PhysicsScene {
  Scene scene;
  PhysicsWorld world{scene, {0, -10}};
  PhysicsScene() { scene.clock().fixedDeltaTime = 0.02f; }
  void Step(int n = 1) {
    if (!scene.loaded()) scene.Load();
    for (int i = 0; i < n; ++i) scene.Tick(0.02f);
  }

  /// A staircase of `stairs` steps, each a riser of height `rise` then a tread of length `run`, from
  /// (x0, y0): the first point is the start of a flat segment of length `run`.
  EdgeCollider& Stairs(int stairs, float rise = 1, float run = 2, Vec2 start = {-2, 0}) {
    GameObject& o = scene.CreateObject("stairs");
    EdgeCollider& e = o.AddComponent<EdgeCollider>();
    std::vector<Vec2> pts{start, start + Vec2{run, 0}};
    for (int i = 0; i < stairs; ++i) {
      Vec2 p = pts.back();
      pts.push_back(p + Vec2{0, rise});
      pts.push_back(p + Vec2{run, rise});
    }
    e.SetPoints(pts);
    return e;
  }

  GameObject& Box(std::string name, Vec2 pos, BodyType type, Vec2 size = {1, 1}) {
    GameObject& o = scene.CreateObject(std::move(name));
    o.transform().SetPosition({pos.x, pos.y, 0});
    o.AddComponent<Rigidbody>(type);
    o.AddComponent<BoxCollider>().size = size;
    return o;
  }
};

}  // namespace hm::test
