// Turns a trigger's contacts into calls wired in the scene: every listener of OnEnter when something
// enters, of OnStay at each physics step it stays, of OnExit when it leaves, in order. It does not look
// at what touched it. A listener names a component and one of its methods without arguments, so a
// template's copy calls its own components, not the template's.
#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/Ref.h"

namespace hm {

class TriggerEvent : public Behaviour<TriggerEvent> {
 public:
  struct Listener {
    Ref<Component> target;
    void (*call)(Component&) = nullptr;
  };
  using Listeners = std::vector<Listener>;

  /// A listener calling `T::method` on `target`.
  template <class T, void (T::*method)()>
  static Listener Call(T& target) {
    return {&target, [](Component& c) { (static_cast<T&>(c).*method)(); }};
  }

  Listeners OnEnter;
  Listeners OnStay;
  Listeners OnExit;

  void OnTriggerEnter(Collider&) override { Fire(OnEnter); }
  void OnTriggerStay(Collider&) override { Fire(OnStay); }
  void OnTriggerExit(Collider&) override { Fire(OnExit); }
  void RemapReferences(const CloneMap& map) override;

 private:
  static void Fire(const Listeners& listeners);
};

}  // namespace hm
