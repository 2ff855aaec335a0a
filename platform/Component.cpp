/*
 * Connects a component to its object and scene: the component holds its own enabled flag and
 * anchor, while delayed calls and routines are handed to the scene. Scheduling needs an owner;
 * cancelling or asking without one does nothing or answers false.
 */
#include "platform/Component.h"

#include <cassert>

#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace hm {

Component::Component() : anchor_(std::make_shared<Anchor>()) {}
// The copy gets an anchor of its own, so the original's destruction does not mark it dead.
Component::Component(const Component& other)
    : runsWhilePaused(other.runsWhilePaused), anchor_(std::make_shared<Anchor>()), enabled_(other.enabled_) {}
// The anchor is shared and may outlive the component, so its holders can still see that it is
// gone.
Component::~Component() { anchor_->alive = false; }

const std::shared_ptr<Anchor>& AnchorOf(const Component* c) { return c->anchor_; }

Transform& Component::transform() const { return owner_->transform(); }
Scene& Component::scene() const { return owner_->scene(); }

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // Without an owner only the flag changes.
  if (owner_) owner_->scene().OnEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && owner_ && owner_->activeInHierarchy(); }

void Component::ScheduleInvoke(Thunk thunk, const void* method, size_t size, float delay) {
  assert(owner_ && "Invoke needs the component to be on an object");
  Scene::Invocation inv{};
  inv.owner = this;
  inv.thunk = thunk;
  // The method pointer is stored as raw bytes, its type erased; the thunk made for the same class
  // copies them back before calling.
  std::memcpy(inv.method, method, size);
  inv.methodSize = size;
  // At scaled time 12.5, a delay of 1 falls due at 13.5.
  inv.due = owner_->scene().clock().time + static_cast<double>(delay);
  owner_->scene().ScheduleInvoke(inv);
}

void Component::CancelInvoke(const void* method, size_t size) {
  if (owner_) owner_->scene().CancelInvokes(*this, method, size);
}

void Component::CancelInvoke() {
  if (owner_) owner_->scene().CancelInvokes(*this, nullptr, 0);
}

bool Component::IsInvoking(const void* method, size_t size) const {
  return owner_ && owner_->scene().HasInvoke(*this, method, size);
}

unsigned Component::StartCoroutine(Routine routine) {
  assert(owner_ && "StartCoroutine needs the component to be on an object");
  return owner_->scene().StartRoutine(*this, std::move(routine));
}

void Component::StopCoroutine(unsigned id) {
  if (owner_) owner_->scene().StopRoutine(*this, id);
}

void Component::StopAllCoroutines() {
  if (owner_) owner_->scene().StopRoutines(*this);
}

}  // namespace hm
