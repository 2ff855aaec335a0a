// A scene object: a name, an active flag, a tag and a layer (both ids), a transform and components.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/Tags.h"
#include "platform/Transform.h"

namespace hm {

class Scene;

class GameObject {
 public:
  GameObject(Scene& scene, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  const std::string& name() const { return name_; }
  Scene& scene() const { return scene_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  bool activeSelf() const { return activeSelf_; }
  /// Active only if it and every ancestor are active.
  bool activeInHierarchy() const { return activeInHierarchy_; }
  /// Switching on runs Awake (first time) and OnEnable in the subtree; switching off runs OnDisable and
  /// stops the subtree's routines.
  void SetActive(bool on);

  TagId tag() const { return tag_; }
  void SetTag(TagId tag) { tag_ = tag; }
  bool CompareTag(TagId tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  /// Takes effect at once; physics refilters on its next step.
  void SetLayer(int layer);
  /// Grows with every layer change, so systems that cache the layer can notice.
  unsigned layerVersion() const { return layerVersion_; }

  /// Adds a component. During play it is woken and enabled at once when the object is active.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    Attach(std::move(c));
    return ref;
  }
  /// The first component of type T (set-up only: it walks the list with dynamic_cast).
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  /// The first component of type T on this object or a descendant, depth first (set-up only).
  template <class T>
  T* GetComponentInChildren(bool includeInactive = true) const {
    if (includeInactive || activeInHierarchy())
      if (T* t = GetComponent<T>()) return t;
    for (Transform* child : transform_.children())
      if (T* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class Scene;
  friend class Transform;
  // Works out activeInHierarchy_ again here and below, after a switch or a move to another parent; the
  // frame loop asks for it of every component several times a frame.
  void RefreshActive();
  friend const std::shared_ptr<Anchor>& AnchorOf(const GameObject*);
  friend const std::shared_ptr<Anchor>& AnchorOf(const Transform*);
  void Attach(std::unique_ptr<Component> c);

  Scene& scene_;
  std::string name_;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  std::shared_ptr<Anchor> anchor_;
  TagId tag_ = 0;
  int layer_ = 0;
  unsigned layerVersion_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyPending_ = false;
};

}  // namespace hm
