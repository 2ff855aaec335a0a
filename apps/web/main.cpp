// The game in a browser page: the web platform layer (platform/web) around the same scene as the desktop
// build. The data folder lives in IndexedDB and is copied in before the scene loads; the frame loop runs
// on the browser's animation frame, and the scene runs its fixed game ticks (1/60 s) inside each frame,
// however fast the browser draws.
//
// Hooks for the page's tests (exported, called through ccall): hm_manual(1) stops the animation frame
// from moving the game, hm_step(n) then runs n frames of 1/60 s, so a test is driven by frames, not by
// wall-clock time; hm_score, hm_best, hm_coins, hm_boxes and hm_state read what the game shows and stores.
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "apps/headless/HeadlessRun.h"
#include "flow/GameManager.h"
#include "flow/ModHud.h"
#include "flow/RunRecorder.h"
#include "flow/QuitMenu.h"
#include "fx/SoundBank.h"
#include "platform/DataDir.h"
#include "platform/FileIO.h"
#include "platform/GameObject.h"
#include "platform/Haptics.h"
#include "platform/Input.h"
#include "platform/InputScript.h"
#include "platform/LinkOpener.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/Scene.h"
#include "platform/TickHooks.h"
#include "platform/audio/OpenALDevice.h"
#include "platform/gl/FontBaker.h"
#include "platform/gl/GLRenderer.h"
#include "platform/render/Screen.h"
#include "platform/ui/Font.h"
#include "platform/web/WebAdService.h"
#include "platform/web/WebAds.h"
#include "platform/web/WebShareSheet.h"
#include "platform/services/LocalGames.h"
#include "platform/services/RunSeeds.h"
#include "scene/ServiceScene.h"
#include "platform/web/WebCanvas.h"
#include "platform/web/WebGamesClient.h"
#include "platform/web/WebInput.h"
#include "platform/web/WebShare.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UIText.h"
#include "platform/web/WebStorage.h"
#include "platform/web/WebWakeLock.h"
#include "scene/GameScene.h"
#include "shop/Shop.h"

namespace {

// IndexedDB is mounted at the root, the data folder one level down: the shop file of earlier builds sat
// beside the data folder, and is still found there to be moved in.
constexpr const char* kStoreRoot = "/hollowmere";
constexpr const char* kDataFolder = "/hollowmere/data";
constexpr const char* kFontPath = "/assets/font.ttf";  // packed with the build
constexpr const char* kCanvas = "#canvas";
constexpr float kFixedFrame = 1.0f / 60.0f;

struct App {
  hm::WebAdService ads;  // the page's ad breaks, for the game's videos
  hm::WebCanvas canvas;
  hm::Font font;
  hm::GLRenderer renderer;
  hm::Prefs prefs;
  std::unique_ptr<hm::OpenALDevice> audio;  // the toolchain's OpenAL, on Web Audio
  std::unique_ptr<hm::Scene> scene;
  double lastMs = 0;
  bool manual = false;
  int frames = 0;
  double firstFrameMs = -1;  // page clock when the first frame was drawn
  // With a score server: every run recorded tick by tick, so the server replays it exactly.
  std::unique_ptr<hm::RunRecorder> recorder;
  std::unique_ptr<hm::TickHooks> recording;
  std::unique_ptr<hm::WebGamesClient> online;
};
App* g_app = nullptr;

EM_JS(double, hm_js_query_number, (const char* name, double fallback), {
  var v = new URLSearchParams(location.search).get(UTF8ToString(name));
  return v === null || v === "" || isNaN(Number(v)) ? fallback : Number(v);
});

// What the player sees when the game cannot start (the page's "Loading…" line takes the text).
EM_JS(void, hm_js_cannot_start, (const char* why), {
  var m = document.getElementById("message");
  if (m) m.textContent = "Hollowmere cannot start in this browser: " + UTF8ToString(why);
});

// A setting of the built page (scores.js, written by scripts/web.sh), never the address bar: which score
// server the page reports to, and the player's name there.
EM_JS(void, hm_js_scores_setting, (const char* key, char* out, int size), {
  var all = window.hmScores || {};
  var v = all[UTF8ToString(key)];
  stringToUTF8(typeof v === "string" ? v : "", out, size);
});

std::string ScoresSetting(const char* key) {
  char buf[256] = {};
  hm_js_scores_setting(key, buf, sizeof buf);
  return buf;
}

// A page with a mouse (or a trackpad) is taken to have a keyboard too; a phone's has neither.
EM_JS(int, hm_js_has_keyboard, (void), {
  return window.matchMedia && window.matchMedia("(any-pointer: fine)").matches ? 1 : 0;
});

// A hit's buzz. Chrome refuses to vibrate, with a console line, before the player touched the page.
EM_JS(void, hm_js_buzz, (int ms), {
  if (!navigator.vibrate || (navigator.userActivation && !navigator.userActivation.hasBeenActive)) return;
  navigator.vibrate(ms);
});

EM_JS(void, hm_js_started, (double firstFrameMs), {
  if (Module.hmStarted) Module.hmStarted(firstFrameMs);
});

void Frame(float dt) {
  App& a = *g_app;
  if (a.canvas.Fit()) hm::Screen::SetSize(a.canvas.width(), a.canvas.height());
  a.scene->Tick(dt);
  ++a.frames;
  if (a.scene->clock().quitRequested) {  // the quit dialog's QUIT
    a.scene->clock().quitRequested = false;
    // The game the quit screen's PLAY gives back is the one the player left, without the dialog.
    if (hm::QuitMenu::instance && hm::QuitMenu::instance->quit) hm::QuitMenu::instance->QuitMenuPopup();
    hm::WebInput::Leave();
  }
  // The screen stays on while a run is on, and may sleep in the menu or under the quit screen.
  const hm::GameManager* gm = hm::GameManager::instance;
  hm::WebWakeLock::Want(gm && !gm->menu && !gm->gameOver && !hm::WebInput::away());
  if (a.firstFrameMs < 0) {
    a.firstFrameMs = emscripten_get_now();
    hm_js_started(a.firstFrameMs);
  }
  hm::WebStorage::Update(emscripten_get_now());
}

void AnimationFrame() {
  App& a = *g_app;
  if (a.frames > 0) hm::SoundBank::Get().MakeNext();
  const double now = emscripten_get_now();
  // A page in the background gets no animation frames; the first one back must not count the gap as
  // game time (the scene clamps long frames too, this keeps the clamp for real stalls). A video covers
  // the game and holds it.
  if (a.manual || !hm::WebInput::focused() || hm::WebAds::playing()) {
    a.lastMs = now;
    hm::WebStorage::Update(now);
    return;
  }
  // The game asks for a frame rate; a faster display skips animation frames to keep near it. Skipping
  // only those that come before 0.6 of the period keeps a 90 Hz display at 90 rather than an uneven 45,
  // and a 120 Hz one at 60.
  const int fps = a.scene->clock().targetFrameRate;
  if (fps > 0 && now - a.lastMs < 600.0 / fps) return;
  const float dt = static_cast<float>((now - a.lastMs) / 1000.0);
  a.lastMs = now;
  Frame(dt);
}

void Start() {
  App& a = *g_app;
  hm::DataDir::Set(kDataFolder);
  if (!hm::FileIO::MakeDirs(hm::DataDir::Path())) hm::Log::Write("Data folder not usable: " + hm::DataDir::Path());
  hm::FileIO::SetChangeObserver(&hm::WebStorage::NoteChange);
  a.prefs = hm::Prefs(hm::DataDir::Path() + "/" + hm::Prefs::kFileName);
  hm::Prefs::Install(&a.prefs);

  std::string error;
  if (!a.canvas.Open(kCanvas, &error)) {
    hm::Log::Write("No canvas: " + error);
    hm_js_cannot_start(error.c_str());
    return;
  }
  if (!hm::BakeFont(kFontPath, 64, a.font)) hm::Log::Write("No font: labels stay empty");
  else hm::Font::Install(&a.font);
  if (!a.renderer.Init(hm::Font::Default(), &error)) {
    hm::Log::Write("No renderer: " + error);
    hm_js_cannot_start(error.c_str());
    return;
  }
  const double seed = hm_js_query_number("seed", -1);
  uint64_t s = seed >= 0 ? static_cast<uint64_t>(seed)
                         : static_cast<uint64_t>(emscripten_get_now() * 1000.0) ^ 0x9e3779b97f4a7c15ull;
  // The score server when the built page names one: a run is played on one of its tickets, the scene's
  // first run too (a held ticket's seed for the mode it starts in; none held: the run stays here).
  const std::string server = ScoresSetting("server");
  const bool online = server.rfind("http://", 0) == 0 || server.rfind("https://", 0) == 0;
  if (online) {
    a.online = std::make_unique<hm::WebGamesClient>(
        hm::WebScoresConfig{server, ScoresSetting("player"), hm::DataDir::Path()});
    s = a.online->TakeSeed(hm::ModHud::LoadMode()).value_or(s);
  }
  // A page has one thread: the sounds are made one an animation frame once the first frame is up (the
  // music waits for its turn, as it waits for the window's background thread, and a page is silent
  // until the first touch anyway), and the sprites are baked one a frame, the first frame drawing their
  // meshes.
  hm::SoundBank::Get().MakeInTurns();
  a.renderer.BakeInTurns(1);
  // Sound: a page's audio starts suspended and is resumed on the first touch end (WebInput).
  a.audio = std::make_unique<hm::OpenALDevice>(hm::OpenALDevice::Want::Output);
  hm::AudioDevice::Install(a.audio.get());
  hm::AdService::Install(&a.ads);
  a.scene = std::make_unique<hm::Scene>(s);
  hm::LinkOpener::UseSystemOpener(true);  // the store page opens in a new tab
  static hm::WebShareSheet shareSheet;  // the record and the promotional picture through the browser
  hm::ShareSheet::Install(&shareSheet);
  // The score server when the built page names one; else the local games service, its file in the stored
  // data folder.
  if (online) {
    a.recorder = std::make_unique<hm::RunRecorder>(s, hm::Clock::kTickSeconds);
    a.online->recordedRun = [&a] { return a.recorder->ended() ? a.recorder->script().Serialize() : std::string(); };
    a.online->awaitsRecording = true;
    hm::GamesClient::Install(a.online.get());
    hm::RunSeeds::Install(a.online.get());  // each restart's run on a ticket too
    a.online->Activate();
    hm::Log::Write("Scores: reporting to " + server);
  } else {
    if (!server.empty()) hm::Log::Write("Scores: the page's server setting is not an http address: " + server);
    static hm::LocalGames games(hm::AppConfig::Catalogue(), {hm::DataDir::Path() + "/" + hm::LocalGames::kFileName});
    hm::GamesClient::Install(&games);
  }
  a.manual = hm_js_query_number("manual", 0) != 0;
  // The menu's hint names the phone's back gesture where there is no Escape key.
  hm::Input::backKeyName = hm_js_has_keyboard() ? "ESC" : "BACK";
  hm::Haptics::Install(&hm_js_buzz);
  hm::BuildGameScene(*a.scene);
  a.scene->AddSystem(&a.renderer);
  a.scene->AddSystem(a.audio.get());
  hm::Screen::SetSize(a.canvas.width(), a.canvas.height());
  a.scene->Load();
  if (a.recorder) {
    a.recording = std::make_unique<hm::TickHooks>(*a.scene);
    a.recording->begin = [&a] { a.recorder->BeforeFrame(*a.scene); };
    a.recording->end = [&a] {
      a.recorder->AfterFrame(*a.scene);
      if (a.recorder->justEnded()) a.online->RunRecorded();  // the menu's report of it goes out now
    };
  }
  hm::WebInput::Attach(a.scene.get(), &a.canvas, kCanvas);
  a.lastMs = emscripten_get_now();
  Frame(kFixedFrame);  // the first picture at once, not one animation frame later
  emscripten_set_main_loop(AnimationFrame, 0, 0);
}

}  // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE void hm_manual(int on) {
  if (g_app) g_app->manual = on != 0;
}
EMSCRIPTEN_KEEPALIVE int hm_step(int frames) {
  if (!g_app || !g_app->scene) return 0;
  for (int i = 0; i < frames; ++i) Frame(kFixedFrame);
  return g_app->frames;
}
EMSCRIPTEN_KEEPALIVE int hm_score() {
  return hm::GameManager::instance ? hm::GameManager::instance->GetScore() : -1;
}
EMSCRIPTEN_KEEPALIVE int hm_best() { return hm::Prefs::Current().GetInt("best1"); }
EMSCRIPTEN_KEEPALIVE int hm_coins() { return hm::Prefs::Current().GetInt("coins"); }
/// The shop's boxes; -1 before the shop is in the scene.
EMSCRIPTEN_KEEPALIVE int hm_boxes() {
  return hm::Shop::instance ? static_cast<int>(hm::Shop::instance->boxes.size()) : -1;
}
/// Paints shop box `index` as the PAINT button would once it is centred: 1 when it was painted.
EMSCRIPTEN_KEEPALIVE int hm_shop_paint(int index) {
  hm::Shop* shop = hm::Shop::instance;
  if (!shop || index < 0 || index >= static_cast<int>(shop->boxes.size()) || !shop->boxShop.content) return 0;
  if (index < static_cast<int>(shop->items.size()))
    shop->boxShop.content->SetAnchoredPosition({shop->items[index].position.x, shop->boxShop.content->anchoredPosition().y});
  Frame(kFixedFrame);  // the carousel settles on it
  if (shop->selected() != index) return 0;
  const bool was = shop->boxes[index].painted;
  shop->PaintBox();
  return !was && shop->boxes[index].painted ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int hm_shop_painted(int index) {
  hm::Shop* shop = hm::Shop::instance;
  return shop && index >= 0 && index < static_cast<int>(shop->boxes.size()) && shop->boxes[index].painted ? 1 : 0;
}
/// The shop's bonus, as the hardcore unlock's pop-up (or the A key over the menu) grants it.
EMSCRIPTEN_KEEPALIVE void hm_shop_bonus() {
  if (hm::Shop::instance) hm::Shop::instance->GetBonus();
}
/// 1 when this tab holds the data folder (its changes are saved), 0 when another tab does.
EMSCRIPTEN_KEEPALIVE int hm_storage_owner() { return hm::WebStorage::owner() ? 1 : 0; }
/// 0 running, 1 the run is over, 2 the menu is up; -1 before the game started.
EMSCRIPTEN_KEEPALIVE int hm_state() {
  const hm::GameManager* gm = hm::GameManager::instance;
  if (!gm) return -1;
  return gm->menu ? 2 : gm->gameOver ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE void hm_end_run() {
  if (hm::GameManager::instance && !hm::GameManager::instance->gameOver) hm::GameManager::instance->GameOver(false);
}
/// The score server's client: runs accepted since the page opened, runs queued, requests in flight
/// (-1 without a server).
EMSCRIPTEN_KEEPALIVE int hm_scores_accepted() { return g_app && g_app->online ? g_app->online->accepted() : -1; }
EMSCRIPTEN_KEEPALIVE int hm_scores_queued() {
  return g_app && g_app->online ? static_cast<int>(g_app->online->queued()) : -1;
}
/// Tickets held for classic runs, not yet begun on.
EMSCRIPTEN_KEEPALIVE int hm_scores_tickets() {
  return g_app && g_app->online && g_app->online->tickets()
             ? static_cast<int>(g_app->online->tickets()->Held("classic", hm::ScoresClient::WallNow()))
             : -1;
}
EMSCRIPTEN_KEEPALIVE int hm_scores_in_flight() {
  return g_app && g_app->online ? static_cast<int>(g_app->online->inFlight()) : -1;
}
/// 1 when everything written so far is in IndexedDB.
EMSCRIPTEN_KEEPALIVE int hm_saved() { return hm::WebStorage::Settled() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE void hm_batch_ms(double ms) { hm::WebStorage::batchMs = ms; }
EMSCRIPTEN_KEEPALIVE int hm_copies() { return hm::WebStorage::copiesDone(); }
/// Captures the next frame to `path` and shares it, as the record's share does (result: hm_share_result).
EMSCRIPTEN_KEEPALIVE void hm_share_capture(const char* path) {
  if (!g_app || !g_app->scene) return;
  hm::Screen::CaptureScreenshot(path);
  Frame(kFixedFrame);
  hm::WebShare::SharePng(path, "A new record in Hollowmere", nullptr);
}
EMSCRIPTEN_KEEPALIVE int hm_share_result() { return static_cast<int>(hm::WebShare::last()); }
/// 0 rewarded ("rewardedVideo"), 1 interstitial ("video"): request, readiness, show, outcome.
EMSCRIPTEN_KEEPALIVE void hm_ad_request(int kind) { hm::WebAds::Request(kind == 0 ? hm::WebAds::kRewarded : "video"); }
EMSCRIPTEN_KEEPALIVE int hm_ad_ready(int kind) { return hm::WebAds::IsReady(kind == 0 ? hm::WebAds::kRewarded : "video"); }
/// 1 when a video started (its outcome then comes to hm_ad_result), 0 when none was ready.
EMSCRIPTEN_KEEPALIVE int hm_ad_show(int kind) {
  return hm::WebAds::Show(kind == 0 ? hm::WebAds::kRewarded : "video", nullptr) ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int hm_ad_result() { return static_cast<int>(hm::WebAds::last()); }
EMSCRIPTEN_KEEPALIVE int hm_ad_playing() { return hm::WebAds::playing(); }
/// 1 while the quit screen (after the dialog's QUIT) is up.
EMSCRIPTEN_KEEPALIVE int hm_quit_screen() { return hm::WebInput::away() ? 1 : 0; }
/// 1 while the game wants the screen kept on.
EMSCRIPTEN_KEEPALIVE int hm_wake_wanted() { return hm::WebWakeLock::wanted() ? 1 : 0; }
/// The buzzes the game asked for.
EMSCRIPTEN_KEEPALIVE int hm_buzzes() { return hm::Haptics::asked(); }
/// Edge `edge` (0 left, 1 top, 2 right, 3 bottom) of the UI element named `name`, in CSS pixels from the
/// canvas's top-left corner, as last laid out; NaN when there is none.
EMSCRIPTEN_KEEPALIVE double hm_ui_edge(const char* name, int edge) {
  if (!g_app || !g_app->scene || !name) return NAN;
  const hm::GameObject* o = g_app->scene->Find(std::string_view(name));
  const hm::UIRect* r = o && o->activeInHierarchy() ? hm::UIRect::Of(*o) : nullptr;
  if (!r) return NAN;
  const hm::Affine2& m = r->toPixels();
  const hm::Vec2 lo = m.Apply(r->rectMin()), hi = m.Apply(r->rectMax());
  const hm::WebCanvas& c = g_app->canvas;
  const double kx = c.cssWidth() / c.width(), ky = c.cssHeight() / c.height();
  switch (edge) {
    case 0: return std::min(lo.x, hi.x) * kx;
    case 1: return c.cssHeight() - std::max(lo.y, hi.y) * ky;
    case 2: return std::max(lo.x, hi.x) * kx;
    case 3: return c.cssHeight() - std::min(lo.y, hi.y) * ky;
    default: return NAN;
  }
}
/// The text shown by the UI element named `name` ("" when it has none).
EMSCRIPTEN_KEEPALIVE const char* hm_ui_text(const char* name) {
  const hm::GameObject* o = g_app && g_app->scene && name ? g_app->scene->Find(std::string_view(name)) : nullptr;
  const hm::UIText* t = o ? o->GetComponent<hm::UIText>() : nullptr;
  return t ? t->text.c_str() : "";
}
/// 1 while the quit dialog is open.
EMSCRIPTEN_KEEPALIVE int hm_quit_open() { return hm::QuitMenu::instance && hm::QuitMenu::instance->quit ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE int hm_frames() { return g_app ? g_app->frames : 0; }
/// Plays a recorded run (a file in the page's memory) to its end and returns the headless app's JSON line,
/// so a run recorded natively can be compared in the browser. Only on a page that is not playing.
EMSCRIPTEN_KEEPALIVE const char* hm_replay(const char* path) {
  static std::string out;
  if (g_app && g_app->scene) return "{\"error\":\"the game is running\"}";
  hm::InputScript script;
  std::string error;
  if (!hm::InputScript::Load(path, script, error)) {
    out = "{\"error\":\"" + error + "\"}";
    return out.c_str();
  }
  out = hm::ToJson(hm::ReplayRun(script));
  return out.c_str();
}
}

int main() {
  hm::Log::SetEcho(true);  // the debug log goes to the browser's console
  g_app = new App();  // lives as long as the page
  // A page opened to replay a recording plays nothing itself.
  if (hm_js_query_number("replay", 0) != 0) return 0;
  hm::WebStorage::Mount(kStoreRoot, &Start);
  return 0;
}
