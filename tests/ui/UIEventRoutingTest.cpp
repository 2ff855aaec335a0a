// Pointer routing through the UI: the topmost graphic under the pointer decides, groups switch
// interactivity and input blocking for their children, scroll views take drags, and the game's own tap
// flags see every press whatever the UI did with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Scene.h"
#include "platform/render/Screen.h"
#include "platform/ui/UICanvas.h"
#include "platform/ui/UIEventSystem.h"
#include "platform/ui/UIGroup.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UIScrollView.h"

namespace hm {
namespace {

/// Appends "<name>.<event>" for every pointer event it gets.
class Probe : public Behaviour<Probe>, public PointerHandler {
 public:
  std::vector<std::string>* log = nullptr;
  std::string name;
  bool press = true, drag = false;
  bool WantsPress() const override { return press; }
  bool WantsDrag() const override { return drag; }
  void OnPointerDown(const PointerEventData&) override { Add("down"); }
  void OnPointerUp(const PointerEventData&) override { Add("up"); }
  void OnPointerClick(const PointerEventData&) override { Add("click"); }
  void OnBeginDrag(const PointerEventData&) override { Add("begin"); }
  void OnEndDrag(const PointerEventData&) override { Add("end"); }

 private:
  void Add(const char* e) { log->push_back(name + "." + e); }
};

class UIRouting : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen::SetSize(720, 1280);  // the reference resolution: one UI unit per pixel
    scene_.CreateObject("EventSystem").AddComponent<UIEventSystem>();
    canvas_ = &scene_.CreateObject("Canvas");
    canvas_->AddComponent<UICanvas>();
  }
  /// A 200 x 200 image centred at `center` (canvas units from the lower-left corner).
  GameObject& Element(const std::string& name, Vec2 center, GameObject* parent = nullptr) {
    GameObject& o = scene_.CreateObject(name, parent ? parent : canvas_);
    UIRect& r = o.AddComponent<UIRect>();
    if (!parent) r.SetAnchors({0, 0}, {0, 0}, {0.5f, 0.5f});
    r.sizeDelta = {200, 200};
    r.SetAnchoredPosition(center);
    o.AddComponent<UIImage>();
    return o;
  }
  Probe& AddProbe(GameObject& o, const std::string& name) {
    Probe& p = o.AddComponent<Probe>();
    p.log = &log_;
    p.name = name;
    return p;
  }
  void Frame() { scene_.Tick(1.0f / 60); }
  void Tap(Vec2 at) {
    scene_.input().FeedPointerDown(at);
    Frame();
    scene_.input().FeedPointerUp(at);
    Frame();
  }

  Scene scene_;
  GameObject* canvas_ = nullptr;
  std::vector<std::string> log_;
};

TEST_F(UIRouting, TapGoesToTheTopmostElementAndStillReachesTheGame) {
  AddProbe(Element("below", {300, 300}), "below");
  AddProbe(Element("above", {350, 300}), "above");  // drawn later: on top where they overlap
  scene_.input().FeedPointerDown({340, 300});
  Frame();
  EXPECT_TRUE(Input::PointerDown()) << "the game's tap flag sees a press over the UI";
  scene_.input().FeedPointerUp({340, 300});
  Frame();
  EXPECT_EQ(log_, (std::vector<std::string>{"above.down", "above.up", "above.click"}));

  log_.clear();
  Tap({220, 300});  // only the lower element is there
  Tap({600, 1000});  // nothing there
  EXPECT_EQ(log_, (std::vector<std::string>{"below.down", "below.up", "below.click"}));
}

// A world canvas is drawn among the sprites, under every screen canvas, whatever its sorting order: the
// screen canvas's element takes the press (a label on the box lying under the menu's play button).
TEST_F(UIRouting, AScreenCanvasIsHitBeforeAWorldCanvasOfAnyOrder) {
  AddProbe(Element("screen", {300, 300}), "screen");
  GameObject& world = scene_.CreateObject("WorldCanvas");
  UICanvas& wc = world.AddComponent<UICanvas>();
  wc.worldSpace = true;
  wc.worldScale = 1;  // no camera: one reference unit per pixel, centred on the screen
  wc.sortingOrder = 100000;
  GameObject& label = scene_.CreateObject("label", &world);
  UIRect& r = label.AddComponent<UIRect>();
  r.SetAnchors({0, 0}, {1, 1}, {0.5f, 0.5f});
  r.sizeDelta = {0, 0};
  label.AddComponent<UIImage>();
  AddProbe(label, "world");
  Tap({300, 300});
  Tap({600, 1000});  // only the world canvas is there
  EXPECT_EQ(log_, (std::vector<std::string>{"screen.down", "screen.up", "screen.click", "world.down", "world.up",
                                            "world.click"}));
}

TEST_F(UIRouting, GroupsSwitchInteractivityAndBlockingForTheirChildren) {
  struct Case {
    const char* what;
    bool interactable, blocks;
    std::vector<std::string> expected;
  } cases[] = {
      {"plain group", true, true, {"child.down", "child.up", "child.click"}},
      // Not interactable: the child still catches the pointer, so nothing below gets it either.
      {"not interactable", false, true, {}},
      // Not blocking: the pointer passes through the group's graphics to what lies below.
      {"not blocking", true, false, {"below.down", "below.up", "below.click"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_.clear();
    GameObject& below = Element("below", {300, 300});
    AddProbe(below, "below");
    GameObject& panel = Element("panel", {300, 300});
    panel.GetComponent<UIImage>()->raycastTarget = false;
    UIGroup& group = panel.AddComponent<UIGroup>();
    group.interactable = c.interactable;
    group.blocksRaycasts = c.blocks;
    group.alpha = 0.5f;
    GameObject& child = Element("child", {0, 0}, &panel);
    AddProbe(child, "child");
    Tap({300, 300});
    EXPECT_EQ(log_, c.expected);
    EXPECT_FLOAT_EQ(UIRect::Of(child)->alpha(), 0.5f);
    scene_.Destroy(below);
    scene_.Destroy(panel);
    Frame();
  }
}

TEST_F(UIRouting, ScrollViewMovesItsContentAndReportsDragBeginAndEnd) {
  GameObject& view = Element("view", {360, 640});
  view.GetComponent<UIRect>()->sizeDelta = {600, 300};
  UIScrollView& scroll = view.AddComponent<UIScrollView>();
  Probe& detector = AddProbe(view, "detector");  // a drag detector beside the scroll view
  detector.press = false;
  detector.drag = true;
  GameObject& content = scene_.CreateObject("content", &view);
  UIRect& contentRect = content.AddComponent<UIRect>();
  scroll.content = &contentRect;
  GameObject& item = Element("item", {0, 0}, &content);
  AddProbe(item, "item");  // a button inside the carousel

  scene_.input().FeedPointerDown({360, 640});
  Frame();
  scene_.input().FeedPointerMove({365, 642});  // below the drag threshold
  Frame();
  EXPECT_FALSE(scroll.dragging());
  scene_.input().FeedPointerMove({300, 650});
  Frame();
  EXPECT_TRUE(scroll.dragging());
  EXPECT_FLOAT_EQ(contentRect.anchoredPosition().x, -60);
  EXPECT_FLOAT_EQ(contentRect.anchoredPosition().y, 0) << "horizontal only";
  scene_.input().FeedPointerUp({300, 650});
  Frame();
  EXPECT_FALSE(scroll.dragging());
  scene_.input().FeedPointerMove({100, 650});
  Frame();
  EXPECT_FLOAT_EQ(contentRect.anchoredPosition().x, -60) << "no movement after the drag ends";
  // The drag took the press away from the button: no click.
  EXPECT_EQ(log_, (std::vector<std::string>{"item.down", "item.up", "detector.begin", "detector.end"}));

  log_.clear();
  scene_.input().FeedPointerDown({360, 640});
  Frame();
  scene_.input().FeedPointerMove({364, 640});
  Frame();
  scene_.input().FeedPointerUp({364, 640});
  Frame();
  EXPECT_EQ(log_, (std::vector<std::string>{"item.down", "item.up", "item.click"})) << "a jitter is still a click";
}

TEST_F(UIRouting, CanvasScalesTheReferenceLayoutToTheScreen) {
  Screen::SetSize(360, 640);  // half the reference resolution in both directions
  GameObject& corner = scene_.CreateObject("corner", canvas_);
  UIRect& r = corner.AddComponent<UIRect>();
  r.SetAnchors({1, 1}, {1, 1}, {1, 1});  // pinned to the top-right corner
  r.sizeDelta = {100, 50};
  corner.AddComponent<UIImage>();
  AddProbe(corner, "corner");
  Tap({355, 635});
  Tap({300, 635});  // 60 px left of the corner is 120 reference units: outside
  EXPECT_EQ(log_, (std::vector<std::string>{"corner.down", "corner.up", "corner.click"}));
  EXPECT_FLOAT_EQ(canvas_->GetComponent<UICanvas>()->scaleFactor(), 0.5f);
}

}  // namespace
}  // namespace hm
