#include "shop/Coin.h"

#include "core/Core.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "shop/PlayerCoins.h"

namespace hm {

void Coin::Awake() {
  playerTag_ = Tags::Id("Player");
  if (!body) body = gameObject().GetComponent<Rigidbody>();
}

void Coin::OnDisable() {
  // Whatever took it off (collected, passed, a rebuild), it is placed next time as a still coin that
  // can be collected, lying flat.
  if (body) body->SetKinematic(true);
  gameObject().SetLayer(coinLayer);
  transform().SetRotation(0);
}

void Coin::FixedUpdate() {
  if (!body || body->isKinematic()) return;
  // A thrown coin bounces down the stairs faster than the box follows, and may fly past the staircase's
  // built end: nothing is under it there, and the stairs built later stand above it. It goes back to
  // the pool unseen, as a passed coin does.
  PhysicsWorld* world = PhysicsWorld::Of(scene());
  if (!world) return;
  const Vec3 p = transform().position();
  if (!world->RaycastAny({p.x, p.y}, {0, -1}, kUnlimited, groundLayers)) gameObject().SetActive(false);
}

void Coin::OnTriggerEnter(Collider& other) {
  // Two contacts in one step report twice; the first already took the coin.
  if (!gameObject().activeSelf() || !other.CompareTag(playerTag_)) return;
  if (collectSource) collectSource->Play();
  if (PlayerCoins::instance) PlayerCoins::instance->AddCoin();
  gameObject().SetActive(false);  // back to the pool
}

void Coin::OnCollisionEnter(const Collision& collision) {
  if (!body || body->isKinematic()) return;
  if (collision.GetContacts(contact_, 1) == 0) return;
  // The coin's own velocity as it came in, reflected about the surface it met: the engine's response
  // alone would let it lie where it fell.
  const Vec2 v = -collision.relativeVelocity;
  const Vec2 n = contact_[0].normal;
  const Vec2 d = v - n * (2 * Dot(v, n));
  bounceDirection_ = {d.x, d.y, 0};
  const Vec2 impulse = Vec2{d.x, d.y}.Normalized() * (collision.relativeVelocity.Length() * bounciness);
  body->AddForce(impulse, ForceMode::Impulse);
}

void Coin::ThrowCoin(Vec3 force) {
  // A coin thrown again before an earlier throw's delay ran out keeps its own full delay.
  CancelInvoke(&Coin::EnableCoin);
  if (body) body->SetKinematic(false);
  gameObject().SetLayer(playerLalyer);
  gameObject().SetActive(true);
  if (throwSource) Core::PlaySound(*throwSource, throwSFX, 0);
  if (body) body->AddForce({force.x, force.y}, ForceMode::Impulse);
  Invoke(&Coin::EnableCoin, kPickUpDelay);
}

void Coin::EnableCoin() { gameObject().SetLayer(coinLayer); }

void Coin::RemapReferences(const CloneMap& map) {
  collectSource.Remap(map);
  throwSource.Remap(map);
  body.Remap(map);
}

}  // namespace hm
