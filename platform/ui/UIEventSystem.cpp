#include "platform/ui/UIEventSystem.h"

#include "platform/Input.h"
#include "platform/Scene.h"
#include "platform/render/RenderRegistry.h"
#include "platform/render/Screen.h"
#include "platform/ui/UICanvas.h"
#include "platform/ui/UIRect.h"

namespace hm {
namespace {

enum class Want { Press, Drag };

bool Wants(const PointerHandler& h, Want w) { return w == Want::Press ? h.WantsPress() : h.WantsDrag(); }

/// Whether `o` carries a handler that wants `w` (a type check per component: only on pointer events).
bool HasHandler(const GameObject& o, Want w) {
  for (const auto& c : o.components())
    if (auto* h = dynamic_cast<const PointerHandler*>(c.get()); h && c->isActiveAndEnabled() && Wants(*h, w))
      return true;
  return false;
}

/// From `o` up through its parents: the first object with a handler that wants `w`.
GameObject* FindTarget(GameObject* o, Want w) {
  for (Transform* t = o ? &o->transform() : nullptr; t; t = t->parent())
    if (HasHandler(t->gameObject(), w)) return &t->gameObject();
  return nullptr;
}

/// An element under a non-interactable group swallows its events.
bool Interactable(const GameObject& o) {
  const UIRect* r = UIRect::Of(o);
  return !r || r->interactable();
}

template <class Fn>
void Send(GameObject* o, Want w, Fn&& fn) {
  if (!o || !Interactable(*o)) return;
  const auto& comps = o->components();
  for (size_t i = 0; i < comps.size(); ++i)  // handlers may add components; index, don't iterate
    if (auto* h = dynamic_cast<PointerHandler*>(comps[i].get()); h && comps[i]->isActiveAndEnabled() && Wants(*h, w))
      fn(*h);
}

}  // namespace

void UIEventSystem::LayoutAll() {
  for (UICanvas* c : RenderRegistry::Get().canvases) c->Layout(Screen::width(), Screen::height());
}

UIRect* UIEventSystem::RaycastAll(Vec2 pixel) {
  auto& canvases = RenderRegistry::Get().canvases;  // in drawing order: the last one is on top
  LayoutAll();
  // Screen canvases are drawn over the whole world, world canvases among its sprites: a screen canvas is
  // hit first whatever a world canvas's sorting order (a label on the box never takes the menu's press).
  for (bool world : {false, true})
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it)
      if ((*it)->worldSpace == world)
        if (UIRect* r = (*it)->Raycast(pixel)) return r;
  return nullptr;
}

void UIEventSystem::Update() {
  const InputFrame& f = scene().input().frame();
  if (f.down && !held_) Press(f.pointer);
  if (held_) Move(f.pointer);
  if (f.up && held_) Release(f.pointer);
}

void UIEventSystem::Press(Vec2 p) {
  held_ = true;
  dragging_ = false;
  data_ = {p, p, {0, 0}};
  UIRect* hit = RaycastAll(p);
  pressedOverUI_ = hit != nullptr;
  GameObject* hitObject = hit ? &hit->gameObject() : nullptr;
  hit_ = hitObject;
  GameObject* press = FindTarget(hitObject, Want::Press);
  press_ = press;
  drag_ = FindTarget(hitObject, Want::Drag);
  eligibleForClick_ = press != nullptr;
  Send(press, Want::Press, [&](PointerHandler& h) { h.OnPointerDown(data_); });
}

void UIEventSystem::Move(Vec2 p) {
  data_.delta = p - data_.position;
  data_.position = p;
  if (!dragging_ && drag_ && (p - data_.pressPosition).Length() >= dragThreshold) {
    dragging_ = true;
    // A drag that belongs to another element (a scroll view around a button) cancels the press.
    if (press_.get() != drag_.get() && press_) {
      Send(press_.get(), Want::Press, [&](PointerHandler& h) { h.OnPointerUp(data_); });
      press_ = nullptr;
      eligibleForClick_ = false;
    }
    Send(drag_.get(), Want::Drag, [&](PointerHandler& h) { h.OnBeginDrag(data_); });
  }
  if (dragging_ && data_.delta.SqrLength() > 0)
    Send(drag_.get(), Want::Drag, [&](PointerHandler& h) { h.OnDrag(data_); });
}

void UIEventSystem::Release(Vec2 p) {
  data_.delta = p - data_.position;
  data_.position = p;
  GameObject* press = press_.get();
  Send(press, Want::Press, [&](PointerHandler& h) { h.OnPointerUp(data_); });
  if (press && eligibleForClick_) {
    UIRect* over = RaycastAll(p);
    if (FindTarget(over ? &over->gameObject() : nullptr, Want::Press) == press)
      Send(press, Want::Press, [&](PointerHandler& h) { h.OnPointerClick(data_); });
  }
  if (dragging_) Send(drag_.get(), Want::Drag, [&](PointerHandler& h) { h.OnEndDrag(data_); });
  held_ = false;
  dragging_ = false;
  pressedOverUI_ = false;
  press_ = nullptr;
  drag_ = nullptr;
  hit_ = nullptr;
}

}  // namespace hm
