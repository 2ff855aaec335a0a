#include "scene/GhostScene.h"

#include "fx/GameArt.h"
#include "fx/GhostBox.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/ui/UICanvas.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIOutline.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UIText.h"
#include "scene/GameScene.h"

namespace hm {

namespace {
// Behind the box once play raises it (1010), in front of the stairs, the obstacles and the particles.
constexpr int kGhostOrder = 1005;
constexpr float kReference = 100;  // reference units across the ghost's canvas
}  // namespace

void BuildGhost(Scene& scene, GameObject& hud, const GameTuning& t) {
  // A world canvas, so the ghost is UI to the scene: never a body, never in the world's hash. Its own
  // rect makes the moving root one too.
  GameObject& root = scene.CreateObject("Ghost");
  root.transform().SetPosition(t.spawn);
  root.AddComponent<UIRect>().sizeDelta = {kReference, kReference};
  UICanvas& canvas = root.AddComponent<UICanvas>();
  canvas.worldSpace = true;
  canvas.referenceResolution = {kReference, kReference * t.boxSize.y / t.boxSize.x};
  canvas.worldScale = t.boxSize.x / kReference;
  canvas.sortingOrder = kGhostOrder;
  GameObject& body = scene.CreateObject("GhostBody", &root);
  UIRect& bodyRect = body.AddComponent<UIRect>();
  bodyRect.SetAnchors({0, 0}, {1, 1}, {0.5f, 0.5f});
  bodyRect.sizeDelta = {0, 0};
  UIImage& look = body.AddComponent<UIImage>();
  look.sprite = &GameArt::BoxBody();
  look.color = {0.85f, 0.92f, 1.0f, 0.4f};
  look.raycastTarget = false;

  GameObject& line = scene.CreateObject("GhostLead", &hud);
  UIRect& lineRect = line.AddComponent<UIRect>();
  lineRect.SetAnchors({0, 1}, {0, 1}, {0, 1});
  lineRect.sizeDelta = {360, 56};
  lineRect.SetAnchoredPosition({30, -170});  // below the score's corner
  UIText& lead = line.AddComponent<UIText>();
  lead.text = "";
  lead.fontSize = 34;
  lead.alignment = TextAlign::UpperLeft;
  lead.color = {0.85f, 0.92f, 1.0f, 1};
  lead.raycastTarget = false;
  UIOutline& outline = line.AddComponent<UIOutline>();
  outline.effectColor = {0, 0, 0, 0.6f};
  outline.effectDistance = {2, -2};

  // On the rect, not an object of its own: the world's hash leaves the ghost out altogether.
  GhostBox& ghost = root.AddComponent<GhostBox>();
  ghost.body = &root;
  ghost.look = &look;
  ghost.lead = &lead;
}

}  // namespace hm
