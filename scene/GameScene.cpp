#include "scene/GameScene.h"

#include <string>

#include "flow/GameManager.h"
#include "fx/GameArt.h"
#include "platform/Tags.h"
#include "platform/render/Animator.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/PolylineRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UICanvas.h"
#include "platform/ui/UIEventSystem.h"
#include "platform/ui/UIOutline.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UIText.h"

namespace hm {
namespace {

// ---- presentation: camera, the box's and the head's sprites, the staircase line, the HUD ----
// Sorting orders: stairs 0, coins 2, head 8, box 10-11, particles 20 (spider visuals start at 5).
void AddPresentation(Scene& scene, GameObject& player, GameSceneHandles& h) {
  GameObject& camObject = scene.CreateObject("Main Camera");
  Camera& cam = camObject.AddComponent<Camera>();
  cam.orthographicSize = 5;  // 10 units tall: about seven stairs ahead on a portrait screen
  cam.backgroundColor = GameArt::kSky;
  camObject.transform().SetPosition(player.transform().position() + Vec3{2.0f, 1.5f, -10});
  h.camera = &cam;

  // The box: a coloured body (PlayerBox colours it) and neutral details over it.
  GameObject& body = scene.CreateObject("BoxBody", &player);
  SpriteRenderer& bodySprite = body.AddComponent<SpriteRenderer>();
  bodySprite.sprite = &GameArt::BoxBody();
  bodySprite.color = GameArt::kCardboard;
  bodySprite.sortingOrder = 10;
  h.boxBody = &bodySprite;
  GameObject& detail = scene.CreateObject("BoxDetail", &player);
  SpriteRenderer& detailSprite = detail.AddComponent<SpriteRenderer>();
  detailSprite.sprite = &GameArt::BoxDetail();
  detailSprite.sortingOrder = 11;
  // The run's coins, printed on the box in a colour that contrasts with it (PlayerBox recolours both).
  GameObject& coinsHud = scene.CreateObject("CoinsHud", &player);
  coinsHud.transform().SetLocalPosition({0, -0.12f, 0});
  UICanvas& boxCanvas = coinsHud.AddComponent<UICanvas>();
  boxCanvas.worldSpace = true;
  boxCanvas.referenceResolution = {100, 60};
  boxCanvas.worldScale = 0.01f;  // 100 reference units across the 1-unit box
  boxCanvas.sortingOrder = 12;
  GameObject& coinsLabel = scene.CreateObject("CoinsCount", &coinsHud);
  UIRect& coinsRect = coinsLabel.AddComponent<UIRect>();
  coinsRect.SetAnchors({0, 0}, {1, 1}, {0.5f, 0.5f});
  coinsRect.sizeDelta = {0, 0};
  UIText& coinsText = coinsLabel.AddComponent<UIText>();
  coinsText.text = std::to_string(0);  // (a one-character literal trips a false GCC 12 warning)
  coinsText.fontSize = 34;
  coinsText.color = {1 - GameArt::kCardboard.r, 1 - GameArt::kCardboard.g, 1 - GameArt::kCardboard.b, 1};
  h.coinsLabel = &coinsText;
  GameObject& hitFx = scene.CreateObject("HitFX", &player);
  ParticleEffect& sparks = hitFx.AddComponent<ParticleEffect>();
  sparks.sprite = &GameArt::Dot();
  sparks.startColor = {1, 0.95f, 0.7f, 1};
  sparks.endColor = {1, 0.6f, 0.2f, 0};
  sparks.sortingOrder = 20;

  // The head rides on a holder that trails the box; the animator poses the head inside the holder,
  // behind the box's body, so "hidden" tucks it into the box.
  GameObject& holder = scene.CreateObject("HeadHolder");
  holder.transform().SetPosition(player.transform().position());
  h.headHolder = &holder;
  GameObject& head = scene.CreateObject("Head", &holder);
  SpriteRenderer& headSprite = head.AddComponent<SpriteRenderer>();
  headSprite.sprite = &GameArt::CatHead();
  headSprite.sortingOrder = 8;
  Animator& anim = head.AddComponent<Animator>();
  const int hide = anim.AddParameter("hide"), hideHit = anim.AddParameter("hide_hit"),
            pushed = anim.AddParameter("pushed");
  anim.AddState("pushed", {{0, 0.42f, 0}, 0, {1.2f, 0.75f, 1}}, {{pushed, true}});
  anim.AddState("hidden", {{0, 0.0f, 0}, 0, {1, 1, 1}}, {{hide, true}});
  anim.AddState("half", {{0, 0.5f, 0}, -8, {1, 1, 1}}, {{hideHit, true}});  // eyes just over the rim
  anim.AddState("out", {{0, 0.68f, 0}, 0, {1, 1, 1}});
  anim.transitionSpeed = 18;
  h.headAnimator = &anim;

  // The staircase line. Until the generator lays the real staircase it shows a start segment and a
  // few stairs, so the window is not empty.
  GameObject& stairs = scene.CreateObject("Staircase");
  PolylineRenderer& line = stairs.AddComponent<PolylineRenderer>();
  line.width = GameArt::kStairWidth;
  line.color = GameArt::kStairs;
  line.sortingOrder = 0;
  const Vec3 preview[] = {{-3, 0}, {1, 0}, {1, 0.6f}, {2.2f, 0.6f}, {2.2f, 1.3f}, {3.1f, 1.3f},
                          {3.1f, 1.8f}, {4.6f, 1.8f}, {4.6f, 2.6f}, {5.5f, 2.6f}, {5.5f, 3.1f}, {7, 3.1f}};
  line.SetPositions(preview);
  h.staircaseLine = &line;
  GameObject& coin = scene.CreateObject("Coin");
  coin.transform().SetPosition({2.7f, 1.65f, 0});
  SpriteRenderer& coinSprite = coin.AddComponent<SpriteRenderer>();
  coinSprite.sprite = &GameArt::Coin();
  coinSprite.sortingOrder = 2;

  // HUD: a portrait canvas with the score label in the top-left corner.
  GameObject& canvasObject = scene.CreateObject("Canvas");
  canvasObject.AddComponent<UICanvas>();
  GameObject& score = scene.CreateObject("Score", &canvasObject);
  UIRect& scoreRect = score.AddComponent<UIRect>();
  scoreRect.SetAnchors({0, 1}, {0, 1}, {0, 1});
  scoreRect.sizeDelta = {320, 140};
  scoreRect.SetAnchoredPosition({30, -30});
  UIText& scoreText = score.AddComponent<UIText>();
  scoreText.text = " SCORE:\n--";
  scoreText.fontSize = 52;
  scoreText.alignment = TextAlign::UpperLeft;
  UIOutline& outline = score.AddComponent<UIOutline>();
  outline.effectColor = {0, 0, 0, 0.6f};
  outline.effectDistance = {2, -2};
  h.scoreLabel = &scoreText;
}
// ---- end presentation ----

}  // namespace

GameSceneHandles BuildGameScene(Scene& scene) {
  GameSceneHandles h;
  // First, so pointer events reach the UI before the frame handlers read them.
  scene.CreateObject("EventSystem").AddComponent<UIEventSystem>();

  Layers& layers = scene.layers();
  layers.Define(SceneLayers::Player, "Player");
  layers.Define(SceneLayers::Obstacle, "Obstacle");
  layers.Define(SceneLayers::Level, "Level");
  layers.Define(SceneLayers::Coin, "Coin");

  // The box. Its body, colliders and controller join it as those parts of the game land; its position
  // here is where every run starts.
  GameObject& player = scene.CreateObject("Player");
  player.SetTag(Tags::Id("Player"));
  player.SetLayer(SceneLayers::Player);
  player.transform().SetPosition({0, 0.5f, 0});
  h.player = &player;

  GameObject& managers = scene.CreateObject("GameManager");
  GameManager& gm = managers.AddComponent<GameManager>();
  gm.gameSpeed = 1;    // real time; the game's own pace comes from its tuning, not from the clock
  gm.frameRate = 60;   // smooth on phones that can, and the pace the desktop app keeps
  gm.adRange = {3, 6};
  gm.player = &player.transform();
  h.gameManager = &gm;

  AddPresentation(scene, player, h);
  return h;
}

}  // namespace hm
