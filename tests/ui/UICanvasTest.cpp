// Canvases and their rects in copies: a copy's bubble is switched on long after the copy was made (a
// spider's speech bubble when it first speaks), in the middle of a run, where nothing may allocate.
#include <gtest/gtest.h>

#include "AllocationCount.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/ui/UICanvas.h"
#include "platform/ui/UIRect.h"

namespace hm {
namespace {

TEST(UICanvas, ACopysBubbleSwitchedOnLaterAllocatesNothingAndIsLaidOut) {
  Scene scene;
  GameObject& root = scene.CreateObject("mob");
  GameObject& bubble = scene.CreateObject("bubble", &root);
  bubble.AddComponent<UICanvas>().worldSpace = true;
  for (const char* name : {"back", "text"}) scene.CreateObject(name, &bubble).AddComponent<UIRect>();
  scene.Load();  // the template's bubble wakes once, as the game's scene does at its build
  scene.Tick(1.0f / 60);
  bubble.SetActive(false);
  GameObject& copy = scene.Instantiate(root, {3, 4, 0});
  scene.Tick(1.0f / 60);
  GameObject& copyBubble = copy.transform().GetChild(0)->gameObject();
  long allocations;
  {
    test::AllocationCount count;
    copyBubble.SetActive(true);
    allocations = count.count();
  }
  EXPECT_EQ(allocations, 0);
  const UIRect* text = UIRect::Of(copyBubble.transform().GetChild(1)->gameObject());
  ASSERT_NE(text, nullptr) << "the copy's rects are found by their objects";
  EXPECT_NE(text, UIRect::Of(*scene.Find("text"))) << "not the template's";
  copyBubble.GetComponent<UICanvas>()->Layout(800, 600);
  EXPECT_EQ(copyBubble.GetComponent<UICanvas>()->order().size(), 2u);
}

}  // namespace
}  // namespace hm
