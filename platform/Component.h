// The base of every scene component: lifecycle handlers the runtime calls, delayed calls and routines.
//
// Handlers, and when the scene calls them (see Scene::Tick for the order within a frame):
//   Awake            once, when the object first becomes active in the hierarchy (even if the component
//                    itself is disabled);
//   OnEnable         after Awake, and whenever the component becomes enabled on an active object;
//   OnDisable        when the component is disabled or its object stops being active, and before destroy;
//   Start            once, before the component's first FixedUpdate or Update, once it is enabled;
//   Update           every frame, while active and enabled;
//   FixedUpdate      every physics step, while active and enabled;
//   OnCollision*/OnTrigger*   contact reports, delivered after the physics step;
//   OnApplicationFocus        when the app gains or loses focus;
//   OnDestroy        once, when the component or its object is destroyed.
#pragma once

#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>

#include "platform/Ref.h"
#include "platform/Routine.h"

namespace hm {

class GameObject;
class Transform;
class Scene;
class CloneMap;
class Collision;
class Collider;

class Component {
 public:
  Component();
  virtual ~Component();
  Component& operator=(const Component&) = delete;

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  Scene& scene() const;

  /// Its frame handler runs while the scene is paused too (what draws and steers a full-screen break).
  bool runsWhilePaused = false;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  /// Enabled, on an object active in the hierarchy.
  bool isActiveAndEnabled() const;

  // ---- Delayed calls: a method of this component after `delay` seconds of scaled time. They still fire
  // when the object was switched off meanwhile; only destroying the component cancels them. ----
  template <class T>
  void Invoke(void (T::*method)(), float delay);
  template <class T>
  void CancelInvoke(void (T::*method)());
  template <class T>
  bool IsInvoking(void (T::*method)()) const;
  void CancelInvoke();

  // ---- Routines: run at once up to their first wait; stop when the object is switched off. ----
  /// Returns an id for StopCoroutine; 0 when the routine finished without waiting.
  unsigned StartCoroutine(Routine routine);
  void StopCoroutine(unsigned id);
  void StopAllCoroutines();

  /// Handlers a class leaves as the base's no-ops: the scene never calls those.
  static constexpr unsigned char kNoUpdate = 1, kNoFixedUpdate = 2, kNoContacts = 4;
  /// Whether any contact report (OnCollision*, OnTrigger*) can reach a handler of its own.
  bool hearsContacts() const { return !(unusedHandlers_ & kNoContacts); }

  /// A fresh copy of this component (fields only), for copying templates. See Behaviour<T>.
  virtual std::unique_ptr<Component> CloneComponent() const = 0;
  /// After a template copy: points references into the template at their copies.
  virtual void RemapReferences(const CloneMap&) {}

  // ---- Handlers ----
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Start() {}
  // The base's no-ops say so, and the scene stops calling them: most components have neither handler.
  virtual void Update() { unusedHandlers_ |= kNoUpdate; }
  virtual void FixedUpdate() { unusedHandlers_ |= kNoFixedUpdate; }
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnCollisionStay(const Collision&) {}
  virtual void OnCollisionExit(const Collision&) {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerStay(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}
  virtual void OnApplicationFocus(bool /*focused*/) {}
  virtual void OnDestroy() {}

 protected:
  /// Copies the editor-set state only: the copy belongs to no object and has run no handler yet.
  Component(const Component& other);

 private:
  friend class GameObject;
  friend class Scene;
  friend const std::shared_ptr<Anchor>& AnchorOf(const Component*);

  using Thunk = void (*)(Component*, const unsigned char*);
  static constexpr size_t kMethodSize = 2 * sizeof(void*);
  template <class T>
  static void CallMethod(Component* c, const unsigned char* bytes) {
    void (T::*m)();
    std::memcpy(&m, bytes, sizeof m);
    (static_cast<T*>(c)->*m)();
  }
  /// What the class is known to leave as no-ops before any call (Behaviour<T> knows its T); the rest is
  /// learnt at the first call.
  virtual unsigned char KnownUnusedHandlers() const { return 0; }
  void ScheduleInvoke(Thunk thunk, const void* method, size_t size, float delay);
  void CancelInvoke(const void* method, size_t size);
  bool IsInvoking(const void* method, size_t size) const;

  GameObject* owner_ = nullptr;
  std::shared_ptr<Anchor> anchor_;
  unsigned char unusedHandlers_ = 0;  // kNoUpdate, kNoFixedUpdate: learnt at the first call
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool queuedStart_ = false;  // waiting in the scene's first-frame list
  bool onEnableCalled_ = false;  // OnEnable ran and OnDisable has not
  bool destroyed_ = false;
};

template <class T>
void Component::Invoke(void (T::*method)(), float delay) {
  static_assert(sizeof method <= kMethodSize);
  ScheduleInvoke(&CallMethod<T>, &method, sizeof method, delay);
}
template <class T>
void Component::CancelInvoke(void (T::*method)()) {
  CancelInvoke(&method, sizeof method);
}
template <class T>
bool Component::IsInvoking(void (T::*method)()) const {
  return IsInvoking(&method, sizeof method);
}

namespace detail {
// Whether T declares a handler of its own (or a base between it and Component does). One out of reach
// from here, or overloaded, is declared below Component, whose handlers are public and single.
template <class F>
using ComponentMember = F Component::*;
#define HM_OWN_HANDLER(Name, Type)                                                                   \
  template <class T>                                                                                 \
  constexpr bool Own##Name() {                                                                       \
    if constexpr (requires { &T::Name; }) return !std::is_same_v<decltype(&T::Name), ComponentMember<Type>>; \
    else return true;                                                                                \
  }
HM_OWN_HANDLER(Update, void())
HM_OWN_HANDLER(FixedUpdate, void())
HM_OWN_HANDLER(OnCollisionEnter, void(const Collision&))
HM_OWN_HANDLER(OnCollisionStay, void(const Collision&))
HM_OWN_HANDLER(OnCollisionExit, void(const Collision&))
HM_OWN_HANDLER(OnTriggerEnter, void(Collider&))
HM_OWN_HANDLER(OnTriggerStay, void(Collider&))
HM_OWN_HANDLER(OnTriggerExit, void(Collider&))
#undef HM_OWN_HANDLER
template <class T>
constexpr bool OwnContactHandler() {
  return OwnOnCollisionEnter<T>() || OwnOnCollisionStay<T>() || OwnOnCollisionExit<T>() ||
         OwnOnTriggerEnter<T>() || OwnOnTriggerStay<T>() || OwnOnTriggerExit<T>();
}
}  // namespace detail

/// Base for concrete components: gives them copying for templates.
///   class Saw : public Behaviour<Saw> { ... };
template <class T, class Base = Component>
class Behaviour : public Base {
 public:
  using Base::Base;
  std::unique_ptr<Component> CloneComponent() const override {
    return std::make_unique<T>(static_cast<const T&>(*this));
  }

 private:
  unsigned char KnownUnusedHandlers() const override {
    return (detail::OwnUpdate<T>() ? 0 : Component::kNoUpdate) |
           (detail::OwnFixedUpdate<T>() ? 0 : Component::kNoFixedUpdate) |
           (detail::OwnContactHandler<T>() ? 0 : Component::kNoContacts);
  }
};

}  // namespace hm
