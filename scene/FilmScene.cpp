#include "scene/FilmScene.h"

#include "fx/GameArt.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/ui/UICanvas.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UIText.h"
#include "scene/MenuScene.h"
#include "scene/MenuWidgets.h"

namespace hm {
namespace {

using namespace FilmLayout;

// A rect whose lower-left corner is `at` from the parent's lower-left corner.
UIRect& FromBottomLeft(GameObject& o, Vec2 at, Vec2 size) {
  UIRect& r = o.AddComponent<UIRect>();
  r.SetAnchors({0, 0}, {0, 0}, {0, 0});
  r.sizeDelta = size;
  r.SetAnchoredPosition(at);
  return r;
}

UIImage& Flat(GameObject& o, Rgba color) {
  UIImage& i = o.AddComponent<UIImage>();
  i.color = color;
  i.raycastTarget = false;
  return i;
}

UIText& Text(GameObject& o, float size, Rgba color, TextAlign align) {
  UIText& t = o.AddComponent<UIText>();
  t.fontSize = size;
  t.color = color;
  t.alignment = align;
  t.raycastTarget = false;
  return t;
}

}  // namespace

FilmBar BuildFilmBar(Scene& scene) {
  FilmBar bar;
  GameObject& canvasObject = scene.CreateObject("FilmCanvas");
  UICanvas& canvas = canvasObject.AddComponent<UICanvas>();
  bar.canvas = &canvas;
  // The HUD's rules: the same reference layout and the same room, so the bar sits at the HUD's scale.
  canvas.minSizes = {MenuLayout::kRoomBelowCorners, MenuLayout::kRoomBesideCorners};
  canvas.sortingOrder = 1000;  // over the game's own canvases, the menu and its dialogs

  GameObject& strip = scene.CreateObject("FilmBar", &canvasObject);
  UIRect& stripRect = strip.AddComponent<UIRect>();
  stripRect.SetAnchors({0, 0}, {1, 0}, {0.5f, 0});
  stripRect.sizeDelta = {0, kBarHeight};  // and kNoteHeight more while there is a note
  stripRect.SetAnchoredPosition({0, 0});
  Flat(strip, MenuLayout::kBackdrop);

  const float buttonsY = kMargin;
  GameObject& play = scene.CreateObject("FilmPlay", &strip);
  bar.play = &FromBottomLeft(play, {kMargin, buttonsY}, kPlayButton);
  Flat(play, GameArt::kGold);
  GameObject& playText = scene.CreateObject("FilmPlayLabel", &play);
  UIRect& playTextRect = playText.AddComponent<UIRect>();
  playTextRect.SetAnchors({0, 0}, {1, 1}, {0.5f, 0.5f});
  playTextRect.sizeDelta = {0, 0};
  bar.playLabel = &Text(playText, 36, GameArt::kInk, TextAlign::MiddleCenter);

  GameObject& speed = scene.CreateObject("FilmSpeed", &strip);
  bar.speed = &FromBottomLeft(speed, {2 * kMargin + kPlayButton.x, buttonsY}, kSpeedButton);
  Flat(speed, GameArt::kGold);
  GameObject& speedText = scene.CreateObject("FilmSpeedLabel", &speed);
  UIRect& speedTextRect = speedText.AddComponent<UIRect>();
  speedTextRect.SetAnchors({0, 0}, {1, 1}, {0.5f, 0.5f});
  speedTextRect.sizeDelta = {0, 0};
  bar.speedLabel = &Text(speedText, 36, GameArt::kInk, TextAlign::MiddleCenter);

  // The track spans the bar above the buttons; it is taller to the finger than it looks.
  const float trackY = buttonsY + kPlayButton.y + 6;
  GameObject& track = scene.CreateObject("FilmTrack", &strip);
  UIRect& trackRect = track.AddComponent<UIRect>();
  trackRect.SetAnchors({0, 0}, {1, 0}, {0, 0});
  trackRect.sizeDelta = {-2 * kMargin, kTrackHeight};
  trackRect.SetAnchoredPosition({kMargin, trackY});
  bar.track = &trackRect;
  GameObject& groove = scene.CreateObject("FilmGroove", &track);
  UIRect& grooveRect = groove.AddComponent<UIRect>();
  grooveRect.SetAnchors({0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f});
  grooveRect.sizeDelta = {0, 14};
  Flat(groove, MenuLayout::kCard);
  GameObject& played = scene.CreateObject("FilmPlayed", &groove);
  UIRect& playedRect = played.AddComponent<UIRect>();
  playedRect.SetAnchors({0, 0}, {1, 1}, {0.5f, 0.5f});
  playedRect.sizeDelta = {0, 0};
  bar.played = &Flat(played, GameArt::kGold);
  bar.played->fillMethod = FillMethod::Horizontal;
  bar.played->fillAmount = 0;
  GameObject& knob = scene.CreateObject("FilmKnob", &track);
  UIRect& knobRect = knob.AddComponent<UIRect>();
  knobRect.SetAnchors({0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f});
  knobRect.sizeDelta = {30, 50};
  bar.knob = &knobRect;
  Flat(knob, MenuWidgets::kText);

  // The time beside the buttons.
  const float timeLeft = 3 * kMargin + kPlayButton.x + kSpeedButton.x;
  GameObject& time = scene.CreateObject("FilmTime", &strip);
  UIRect& timeRect = time.AddComponent<UIRect>();
  timeRect.SetAnchors({0, 0}, {1, 0}, {0, 0});
  timeRect.sizeDelta = {-(timeLeft + kMargin), kPlayButton.y};
  timeRect.SetAnchoredPosition({timeLeft, buttonsY});
  bar.time = &Text(time, 34, GameArt::kGold, TextAlign::MiddleLeft);

  // Above the track, while the film has something to say (the bar grows to hold it).
  GameObject& note = scene.CreateObject("FilmNote", &strip);
  UIRect& noteRect = note.AddComponent<UIRect>();
  noteRect.SetAnchors({0, 0}, {1, 0}, {0, 0});
  noteRect.sizeDelta = {-2 * kMargin, kNoteHeight};
  noteRect.SetAnchoredPosition({kMargin, trackY + kTrackHeight});
  bar.note = &Text(note, 26, MenuWidgets::kText, TextAlign::MiddleLeft);
  bar.strip = &stripRect;
  return bar;
}

}  // namespace hm
