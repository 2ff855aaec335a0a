/*
 * Keeps the cached active state of an object tree current and passes attached components and
 * active changes on to the scene, which is told only after the object's own fields are settled.
 */
#include "platform/GameObject.h"

#include "platform/Scene.h"

namespace hm {

GameObject::GameObject(Scene& scene, std::string name)
    : scene_(scene), name_(std::move(name)), transform_(*this), anchor_(std::make_shared<Anchor>()) {}

// The anchor is shared, so it can outlive the object and still show that it is gone.
GameObject::~GameObject() { anchor_->alive = false; }

const std::shared_ptr<Anchor>& AnchorOf(const GameObject* o) { return o->anchor_; }
const std::shared_ptr<Anchor>& AnchorOf(const Transform* t) { return t->gameObject().anchor_; }

void GameObject::RefreshActive() {
  const Transform* parent = transform_.parent();
  const bool now = activeSelf_ && (!parent || parent->gameObject().activeInHierarchy_);
  if (now == activeInHierarchy_) return;  // nor has anything below changed
  activeInHierarchy_ = now;
  for (Transform* child : transform_.children()) child->gameObject().RefreshActive();
}

void GameObject::SetActive(bool on) {
  if (activeSelf_ == on) return;
  bool was = activeInHierarchy_;
  activeSelf_ = on;
  RefreshActive();
  bool now = activeInHierarchy_;
  // Under an inactive parent only activeSelf_ flips; the effective state stays the same and the
  // scene hears nothing.
  if (was != now) scene_.OnActiveChanged(*this, now);
}

void GameObject::SetLayer(int layer) {
  if (layer == layer_) return;
  layer_ = layer;
  ++layerVersion_;
  transform_.NoteEdit();
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  c->owner_ = this;
  components_.push_back(std::move(c));
  scene_.OnAttached(*components_.back());
}

}  // namespace hm
