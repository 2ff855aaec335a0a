#include "platform/GameObject.h"

#include "platform/Scene.h"

namespace hm {

GameObject::GameObject(Scene& scene, std::string name)
    : scene_(scene), name_(std::move(name)), transform_(*this), anchor_(std::make_shared<Anchor>()) {}

GameObject::~GameObject() { anchor_->alive = false; }

const std::shared_ptr<Anchor>& AnchorOf(const GameObject* o) { return o->anchor_; }
const std::shared_ptr<Anchor>& AnchorOf(const Transform* t) { return t->gameObject().anchor_; }

bool GameObject::activeInHierarchy() const {
  for (const Transform* t = &transform_; t; t = t->parent())
    if (!t->gameObject().activeSelf_) return false;
  return true;
}

void GameObject::SetActive(bool on) {
  if (activeSelf_ == on) return;
  bool was = activeInHierarchy();
  activeSelf_ = on;
  bool now = activeInHierarchy();
  if (was != now) scene_.OnActiveChanged(*this, now);
}

void GameObject::SetLayer(int layer) {
  if (layer == layer_) return;
  layer_ = layer;
  ++layerVersion_;
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  c->owner_ = this;
  components_.push_back(std::move(c));
  scene_.OnAttached(*components_.back());
}

}  // namespace hm
