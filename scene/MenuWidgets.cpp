/*
 * Turns the top-left, y-down coordinates of the menu, dialog and shop into anchored UI rects and
 * hangs text, images and groups on them. The rect helpers each add a new UIRect, so an object goes
 * through just one of them; labels and buttons build on these and hand back references for further
 * tuning.
 */
#include "scene/MenuWidgets.h"

#include "fx/Button.h"
#include "fx/GameArt.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGroup.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UIText.h"

namespace hm::MenuWidgets {

UIRect& Fill(GameObject& o) {
  UIRect& r = o.AddComponent<UIRect>();
  r.SetAnchors({0, 0}, {1, 1}, {0.5f, 0.5f});
  // With stretched anchors this is extra size over the parent, so zero fits it exactly.
  r.sizeDelta = {0, 0};
  return r;
}

UIRect& Place(GameObject& o, Vec2 at, Vec2 size) {
  UIRect& r = o.AddComponent<UIRect>();
  r.SetAnchors({0, 1}, {0, 1}, {0, 1});
  r.sizeDelta = size;
  // Anchored y grows upwards: {20, 300} becomes {20, -300}.
  r.SetAnchoredPosition({at.x, -at.y});
  return r;
}

UIRect& Centre(GameObject& o, Vec2 size) {
  UIRect& r = o.AddComponent<UIRect>();
  // Sets no anchors, so the centring rests on UIRect's defaults.
  r.sizeDelta = size;
  return r;
}

UIText& Label(Scene& scene, GameObject& parent, std::string name, Vec2 at, Vec2 size, std::string text,
              float fontSize, Rgba color) {
  GameObject& o = scene.CreateObject(std::move(name), &parent);
  Place(o, at, size);
  UIText& t = o.AddComponent<UIText>();
  t.text = std::move(text);
  t.fontSize = fontSize;
  t.color = color;
  t.raycastTarget = false;  // a label never takes a press from the button under it
  return t;
}

// Qualified because plain Button here names the builders below.
void PressFeedback(GameObject& o) { o.AddComponent<::hm::Button>().scaleOffset = kPressScale; }

GameObject& Button(Scene& scene, GameObject& parent, std::string name, Vec2 at, Vec2 size,
                   std::vector<std::function<void()>> actions) {
  GameObject& o = scene.CreateObject(std::move(name), &parent);
  UIRect& r = Place(o, at, size);
  r.pivot = {0.5f, 0.5f};  // a press shrinks it towards its middle, not its corner
  // Moving the pivot would shift the rect, so the position becomes its middle: {130, 460} sized
  // {300, 100} gives {280, -510}.
  r.SetAnchoredPosition({at.x + size.x / 2, -at.y - size.y / 2});
  o.AddComponent<UIImage>().color = GameArt::kGold;
  o.AddComponent<UIButton>().onClick = std::move(actions);
  PressFeedback(o);
  return o;
}

GameObject& Button(Scene& scene, GameObject& parent, std::string name, Vec2 at, Vec2 size, std::string label,
                   float fontSize, std::vector<std::function<void()>> actions) {
  // The name is copied, not moved, as the label's name still needs it.
  GameObject& o = Button(scene, parent, name, at, size, std::move(actions));
  GameObject& text = scene.CreateObject(name + "Label", &o);
  Fill(text);
  UIText& t = text.AddComponent<UIText>();
  t.text = std::move(label);
  t.fontSize = fontSize;
  t.color = GameArt::kInk;
  t.raycastTarget = false;
  return o;
}

UIGroup& Group(GameObject& o, float alpha, bool on) {
  UIGroup& g = o.AddComponent<UIGroup>();
  g.alpha = alpha;
  // Callers may split the two flags afterwards, as BuildMenu does for its backdrop.
  g.interactable = on;
  g.blocksRaycasts = on;
  return g;
}

}  // namespace hm::MenuWidgets
