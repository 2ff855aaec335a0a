/*
 * Builds a card of text rows and buttons over the running game and tracks the one open screen in
 * g_current. Open closes an earlier screen, creates the shade, card, rows and buttons, and
 * registers the new screen last. The back key, the CLOSE button and the row actions all end in
 * Close, which clears g_current, notes the frame and destroys the root object. OnDestroy clears
 * the pointer when the object goes some other way.
 */
#include "platform/services/ServiceScreen.h"

#include <utility>

#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UICanvas.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UIText.h"

namespace hm {

namespace {

ServiceScreen* g_current = nullptr;
// The largest value stands for "none closed yet"; starting at 0 would make HoldsBackKey true in
// frame 0.
uint64_t g_closedFrame = ~uint64_t{0};

// The service's own look, apart from the game's: dark slate, white text, a green accent.
constexpr Rgba kShade{0, 0, 0, 0.7f};
constexpr Rgba kCard{0.13f, 0.15f, 0.18f, 1};
constexpr Rgba kText{0.95f, 0.96f, 0.97f, 1};
constexpr Rgba kMuted{0.62f, 0.66f, 0.70f, 1};
constexpr Rgba kAccent{0.36f, 0.80f, 0.45f, 1};
// As small as the shortest screens the game meets (a 16:9 window) need, like the menu's column.
constexpr Vec2 kCardSize{600, 680};
constexpr float kRowHeight = 42;
constexpr float kRowsTop = 96;

// Positions are given from the parent's top left corner, counting downwards, and y is negated
// because the UI's own axis points up. {30, 16} means 30 to the right and 16 below the top.
UIRect& Place(GameObject& o, Vec2 at, Vec2 size) {
  UIRect& r = o.AddComponent<UIRect>();
  r.SetAnchors({0, 1}, {0, 1}, {0, 1});
  r.sizeDelta = size;
  r.SetAnchoredPosition({at.x, -at.y});
  return r;
}

UIText& Text(Scene& scene, GameObject& parent, const char* name, Vec2 at, Vec2 size, std::string text, float fontSize,
             Rgba color, TextAlign align) {
  GameObject& o = scene.CreateObject(name, &parent);
  Place(o, at, size);
  UIText& t = o.AddComponent<UIText>();
  t.text = std::move(text);
  t.fontSize = fontSize;
  t.color = color;
  t.alignment = align;
  // A row button is 44 high in a row of 42, so it reaches 2 units into the next row; text that
  // took presses would cover that strip.
  t.raycastTarget = false;
  return t;
}

}  // namespace

ServiceScreen& ServiceScreen::Open(Scene& scene, const std::string& title, const std::vector<ServiceScreenRow>& rows) {
  if (g_current) g_current->Close();
  GameObject& root = scene.CreateObject("ServiceScreen");
  UICanvas& canvas = root.AddComponent<UICanvas>();
  canvas.sortingOrder = kSortingOrder;
  // The card's 600 by 680 plus 40 each way makes 640 by 720.
  canvas.minSizes = {kCardSize + Vec2{40, 40}, Vec2{}};  // the card with a margin on any window
  // The shade over the whole game takes every press that misses the card's button.
  GameObject& shade = scene.CreateObject("ServiceShade", &root);
  UIRect& sr = shade.AddComponent<UIRect>();
  // Anchors at opposite corners with a zero sizeDelta stretch the shade to its parent's full size.
  sr.SetAnchors({0, 0}, {1, 1}, {0.5f, 0.5f});
  sr.sizeDelta = {0, 0};
  shade.AddComponent<UIImage>().color = kShade;
  GameObject& card = scene.CreateObject("ServiceCard", &shade);
  card.AddComponent<UIRect>().sizeDelta = kCardSize;
  card.AddComponent<UIImage>().color = kCard;
  Text(scene, card, "ServiceTitle", {30, 16}, {540, 70}, title, 40, kText, TextAlign::MiddleLeft);

  ServiceScreen& screen = root.AddComponent<ServiceScreen>();
  int shown = 0;
  for (const ServiceScreenRow& row : rows) {
    if (shown == kMaxRows) break;
    // The third row has shown == 2 and so starts at 96 + 2 * 42 = 180. A larger row height or row
    // limit moves the last row towards the CLOSE button, which starts at 580.
    const float y = kRowsTop + kRowHeight * static_cast<float>(shown++);
    switch (row.kind) {
      case ServiceScreenRow::Kind::Heading:
        Text(scene, card, "ServiceHeading", {30, y}, {540, kRowHeight}, row.left, 28, kAccent, TextAlign::LowerLeft);
        break;
      case ServiceScreenRow::Kind::Note:
        Text(scene, card, "ServiceNote", {50, y}, {520, kRowHeight}, row.left, 22, kMuted, TextAlign::MiddleLeft);
        break;
      case ServiceScreenRow::Kind::Entry: {
        const Rgba c = row.done ? kText : kMuted;
        Text(scene, card, "ServiceRowLeft", {40, y}, {200, kRowHeight}, row.left, 26, c, TextAlign::MiddleLeft);
        Text(scene, card, "ServiceRowRight", {250, y}, {320, kRowHeight}, row.right, 26, row.done ? kAccent : c,
             TextAlign::MiddleRight);
        break;
      }
    }
    for (size_t i = 0; i < row.actions.size() && i < 2; ++i) {
      // As tall as a finger's press needs, over the row's lower edge; the first at the right end.
      GameObject& button = scene.CreateObject("ServiceRowAction", &card);
      // The first button spans 400 to 570 and the second 220 to 390, which leaves a gap of 10.
      // Further actions are not drawn.
      Place(button, {400 - 180 * static_cast<float>(i), y}, {170, 44});
      button.AddComponent<UIImage>().color = kAccent;
      // Closing comes first so that the action may open another screen without this one closing it
      // afterwards. run is read after Close, which relies on Destroy leaving the button alive
      // until the handler returns.
      button.AddComponent<UIButton>().onClick = {[&screen, run = row.actions[i].run] {
        screen.Close();
        run();
      }};
      GameObject& label = scene.CreateObject("ServiceRowActionLabel", &button);
      UIRect& r = label.AddComponent<UIRect>();
      r.SetAnchors({0, 0}, {1, 1}, {0.5f, 0.5f});
      r.sizeDelta = {0, 0};
      UIText& t = label.AddComponent<UIText>();
      t.text = row.actions[i].label;
      t.fontSize = 24;
      t.color = kCard;
      t.raycastTarget = false;
    }
  }

  GameObject& close = scene.CreateObject("ServiceClose", &card);
  // 190 on either side of a width of 220 centres the button on the 600 wide card; it ends at 660,
  // 20 above the lower edge.
  Place(close, {190, kCardSize.y - 100}, {220, 80});
  close.AddComponent<UIImage>().color = kAccent;
  close.AddComponent<UIButton>().onClick = {[&screen] { screen.Close(); }};
  GameObject& label = scene.CreateObject("ServiceCloseLabel", &close);
  UIRect& lr = label.AddComponent<UIRect>();
  lr.SetAnchors({0, 0}, {1, 1}, {0.5f, 0.5f});
  lr.sizeDelta = {0, 0};
  UIText& lt = label.AddComponent<UIText>();
  lt.text = "CLOSE";
  lt.fontSize = 34;
  lt.color = kCard;
  lt.raycastTarget = false;

  screen.title_ = title;
  screen.rows_ = rows;
  g_current = &screen;
  return screen;
}

ServiceScreen* ServiceScreen::current() { return g_current; }

// Still true in the frame of the closing, so the back press that closed the screen is not also
// taken by the game later in that frame.
bool ServiceScreen::HoldsBackKey() { return g_current || g_closedFrame == Time::frameCount(); }

void ServiceScreen::Update() {
  if (Input::KeyDown(Key::Back)) Close();
}

void ServiceScreen::Close() {
  // A screen that is no longer the current one just destroys itself and leaves the newer one
  // registered.
  if (g_current == this) {
    g_current = nullptr;
    g_closedFrame = Time::frameCount();
  }
  Scene::Current().Destroy(gameObject());
}

void ServiceScreen::OnDestroy() {
  // A scene torn down without Close would otherwise leave g_current pointing at a destroyed
  // screen.
  if (g_current == this) g_current = nullptr;
}

}  // namespace hm
