#include "obstacles/WaterDrop.h"

#include "core/Core.h"
#include "obstacles/WaterTap.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/ParticleEffect.h"
#include "player/Player.h"

namespace hm {

namespace {
constexpr float kGroundProbeRadius = 0.1f;
constexpr float kSplashDrop = 0.025f;  // the splash sits a little under the drop, where it burst
constexpr float kRearmDelay = 1;       // seconds before a drop that never fell lets its tap go on
}  // namespace

void WaterDrop::Awake() { playerTag_ = Tags::Id("Player"); }

void WaterDrop::Update() {
  if (!tap || !thisT) return;
  const Vec3 full{1, 1, 1};
  const Vec3 s = thisT->localScale();
  if (!(s == full)) {
    thisT->SetLocalScale(Mathf::MoveTowards(s, full, tap->speed * Core::unscaledDeltaTime()));
  } else if (body && body->isKinematic()) {
    // Full size: it lets go, and the tap may start the next one.
    body->SetKinematic(false);
    tap->NextDrop();
    tap->Drip();
  }
}

void WaterDrop::FixedUpdate() {
  PhysicsWorld* world = PhysicsWorld::Of(scene());
  if (!world || !thisT) return;
  // A drop over nothing at all would fall for ever: it goes back to the pool unseen.
  const Vec3 p = thisT->position();
  const CastHit below = world->CircleCast({p.x, p.y}, kGroundProbeRadius, {0, -1});
  if (!below) {
    ResetDrop();
    return;
  }
  groundY_ = below.point.y;
}

void WaterDrop::OnTriggerEnter(Collider& other) {
  // Two contacts in one step report twice; the first already took the drop back. Other triggers
  // (another drop, an obstacle's sensing zone) are not something water splashes on.
  if (!gameObject().activeSelf() || other.isTrigger()) return;
  if (other.CompareTag(playerTag_) && Player::instance && tap) Player::instance->WaterHit(tap->videoTap);
  if (hitT && thisT) {
    // A contact is reported a step after it begins, when a falling drop is already a little past what
    // it met: the splash stays on top of the ground it was falling towards.
    Vec3 at = thisT->position() - Vec3{0, kSplashDrop, 0};
    if (at.y < groundY_) at.y = groundY_;
    hitT->SetPosition(at);
  }
  if (hitFX) hitFX->Play();
  ResetDrop();
}

void WaterDrop::ResetTap() {
  if (tap) tap->NextDrop();
}

void WaterDrop::ResetDrop() {
  // A drop taken while still hanging was never released, and the release is what re-arms the tap.
  const bool hanging = body && body->isKinematic();
  if (hanging) Invoke(&WaterDrop::ResetTap, kRearmDelay);
  if (thisT) thisT->SetLocalScale({0, 0, 0});
  if (body) body->SetKinematic(true);
  groundY_ = -kUnlimited;
  gameObject().SetActive(false);
}

void WaterDrop::RemapReferences(const CloneMap& map) {
  tap.Remap(map);
  thisT.Remap(map);
  body.Remap(map);
  hitT.Remap(map);
  hitFX.Remap(map);
}

}  // namespace hm
