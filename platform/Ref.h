// Weak references to scene objects and components: a Ref reads as null once its target is destroyed,
// so a component never holds a dangling pointer to something another part of the game removed.
#pragma once

#include <memory>
#include <type_traits>

namespace hm {

class Component;
class GameObject;
class Transform;
class CloneMap;

/// Liveness token shared between an object (or component) and every Ref to it.
struct Anchor {
  bool alive = true;
};

const std::shared_ptr<Anchor>& AnchorOf(const Component* c);
const std::shared_ptr<Anchor>& AnchorOf(const GameObject* o);
const std::shared_ptr<Anchor>& AnchorOf(const Transform* t);

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : ptr_(target) {
    if (target) anchor_ = AnchorOf(target);
  }
  T* get() const { return anchor_ && anchor_->alive ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  /// Points the reference at the copy of its target when the target was copied along with a template.
  void Remap(const CloneMap& map);

 private:
  std::shared_ptr<Anchor> anchor_;
  T* ptr_ = nullptr;
};

}  // namespace hm
