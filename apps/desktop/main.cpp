// The game in a window: SDL2 with an OpenGL ES 2 context, portrait, resizable, high-DPI aware. The mouse's
// left button and touch are the primary pointer, Escape (or a phone's back button) the back key, S, I and
// A the developer keys, F11 fullscreen. The loop keeps the frame rate the game asks for.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "apps/AppSetup.h"
#include "apps/ShopTour.h"
#include "apps/Showcase.h"
#include "apps/headless/Bot.h"
#include "flow/GameManager.h"
#include "flow/MenuPanel.h"
#include "level/LevelGenerator.h"
#include "flow/ModHud.h"
#include "flow/RunRecorder.h"
#include "platform/DataDir.h"
#include "platform/services/GamesClient.h"
#include "platform/services/RunSeeds.h"
#include "platform/services/online/OnlineGamesClient.h"
#include "fx/GameArt.h"
#include "fx/SoundBank.h"
#include "platform/LinkOpener.h"
#include "apps/desktop/DesktopOptions.h"
#include "apps/desktop/WatchedBot.h"
#include "apps/desktop/WatchWindow.h"
#include "apps/desktop/Race.h"
#include "core/PrefKeys.h"
#include "fx/GhostBox.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/TickHooks.h"
#include "platform/audio/OpenALDevice.h"
#include "platform/gl/FontBaker.h"
#include "platform/gl/GLRenderer.h"
#include "platform/gl/GLWindow.h"
#include "platform/render/Screen.h"
#include "platform/services/LocalAds.h"
#include "platform/services/LocalGames.h"
#include "platform/ui/Font.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UIText.h"
#include "scene/GameScene.h"
#include "services/AdsController.h"
#include "services/Services.h"
#include "shop/PlayerCoins.h"

namespace {

using WallClock = std::chrono::steady_clock;  // pacing only; the game reads the scene clocks

constexpr int kShowMenuFrames = 90;  // frames before the last at which --show ends the run...
constexpr int kShowQuitFrames = 10;  // ...or presses the back key

// --show continue|coins|break: the run ends into an offer, as it does when a video is ready and the
// chances fall that way (a picture should not wait for them); break also watches the continue's video.
void ShowOffer(const std::string& which) {
  hm::GameManager* gm = hm::GameManager::instance;
  hm::AdsController* ads = hm::AdsController::instance;
  if (!gm || !ads || gm->gameOver) return;
  gm->gameOver = true;
  if (which == "coins") {
    for (int i = 0; i < 12 && hm::PlayerCoins::instance; ++i) hm::PlayerCoins::instance->AddCoin();
    ads->DrawCoinsDialogue();
    return;
  }
  ads->DrawContinueDialogue();
  if (which == "break") ads->CountinueAd();
}
// Presses the leaderboard screen's button labelled `label` through the pointer, if it shows.
void PressRowAction(hm::Scene& scene, const std::string& label) {
  for (const auto& o : scene.objects()) {
    if (o->name() != "ServiceRowActionLabel" || !o->activeInHierarchy()) continue;
    const auto* text = o->GetComponent<hm::UIText>();
    const auto* rect = hm::UIRect::Of(*o);
    if (!text || !rect || text->text != label) continue;
    const hm::Vec2 middle = rect->toPixels().Apply((rect->rectMin() + rect->rectMax()) * 0.5f);
    scene.input().FeedPointerDown(middle);
    scene.input().FeedPointerUp(middle);
    return;
  }
  hm::Log::Write("Show: no " + label + " on the screen");
}
constexpr int kShopTourRunFrames = 30;  // --show shop ends the run here, then walks through the shop

/// Window coordinates (origin top-left) to drawable pixels (origin bottom-left).
hm::Vec2 ToPixels(SDL_Window* window, int x, int y) {
  int ww = 1, wh = 1, dw = 1, dh = 1;
  SDL_GetWindowSize(window, &ww, &wh);
  SDL_GL_GetDrawableSize(window, &dw, &dh);
  float sx = static_cast<float>(dw) / static_cast<float>(ww > 0 ? ww : 1);
  float sy = static_cast<float>(dh) / static_cast<float>(wh > 0 ? wh : 1);
  return {static_cast<float>(x) * sx, static_cast<float>(wh - y) * sy};
}

hm::Vec2 FingerToPixels(float nx, float ny) {
  return {nx * static_cast<float>(hm::Screen::width()), (1.0f - ny) * static_cast<float>(hm::Screen::height())};
}

/// Feeds one SDL event to the scene; false when the app should quit. The keys fed are also added to
/// `keys`, so they reach the scene when the bot's input stands in for the player's.
bool HandleEvent(const SDL_Event& e, hm::Scene& scene, hm::GLWindow& window, uint8_t& keys) {
  hm::Input& in = scene.input();
  switch (e.type) {
    case SDL_QUIT:
      return false;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Touches arrive as finger events; SDL's mouse copies of them would count twice.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      if (e.type == SDL_MOUSEBUTTONDOWN) in.FeedPointerDown(ToPixels(window.sdl(), e.button.x, e.button.y));
      else in.FeedPointerUp(ToPixels(window.sdl(), e.button.x, e.button.y));
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID) in.FeedPointerMove(ToPixels(window.sdl(), e.motion.x, e.motion.y));
      break;
    case SDL_FINGERDOWN:
      in.FeedPointerDown(FingerToPixels(e.tfinger.x, e.tfinger.y));
      break;
    case SDL_FINGERUP:
      in.FeedPointerUp(FingerToPixels(e.tfinger.x, e.tfinger.y));
      break;
    case SDL_FINGERMOTION:
      in.FeedPointerMove(FingerToPixels(e.tfinger.x, e.tfinger.y));
      break;
    case SDL_KEYDOWN:
      if (e.key.repeat) break;
      {
        std::optional<hm::Key> key;
        switch (e.key.keysym.sym) {
          case SDLK_ESCAPE:
          case SDLK_AC_BACK: key = hm::Key::Back; break;
          case SDLK_s: key = hm::Key::S; break;
          case SDLK_i: key = hm::Key::I; break;
          case SDLK_a: key = hm::Key::A; break;
          case SDLK_F11: window.ToggleFullscreen(); break;
          default: break;
        }
        if (key) {
          in.FeedKey(*key);
          keys |= static_cast<uint8_t>(1u << static_cast<unsigned>(*key));
        }
      }
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) scene.SetFocus(true);
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) scene.SetFocus(false);
      break;
    default:
      break;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace hm;
  DesktopOptions opt = ParseDesktopOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (opt.run.help) {
    std::fputs(DesktopUsage().c_str(), stdout);
    return 0;
  }
  if (!opt.run.error.empty()) {
    std::fprintf(stderr, "hollowmere: %s\nRun with --help for every option.\n", opt.run.error.c_str());
    return 2;
  }
  Log::SetEcho(true);
  // The bot and a reproducible picture must neither read nor spend the player's saves.
  const bool scratch = opt.run.bot || !opt.screenshot.empty() || !opt.showcase.empty() || !opt.watch.empty();
  // What cannot be used is refused before anything is written anywhere.
  std::string unusable = CheckDataFolder(opt.run.dataDir, scratch ? AppData::Use::Scratch : AppData::Use::Player);
  if (unusable.empty() && !opt.screenshot.empty()) unusable = CheckWritableFile(opt.screenshot);
  if (!unusable.empty()) {
    std::fprintf(stderr, "hollowmere: %s\n", unusable.c_str());
    return 1;
  }
  AppData data(opt.run.dataDir, scratch ? AppData::Use::Scratch : AppData::Use::Player);
  AppServices services(opt.run.refuseSignIn, !scratch);

  // A window on the screen plays sound: its clips are made on a thread of their own while the window
  // opens, so the first frame waits for none of them. A picture or an offscreen window is heard by
  // nobody: no device, and nothing is made or mixed.
  const bool heard = opt.screenshot.empty() && !opt.offscreen && opt.watch.empty();  // a film is silent
  if (heard) SoundBank::Get().MakeInBackground();
  // The font and the first screen's sprites need no GL: they are baked on a thread of their own while
  // the window and its GL context open (the longest wait of a start), and are ready when it is.
  GLWindow window;  // declared first, so it closes after the renderer is done with the context
  Font font;
  GLRenderer renderer;
  bool fontBaked = false;
  std::thread early([&] {
    const std::string fontPath = DefaultFontPath();
    fontBaked = !fontPath.empty() && BakeFont(fontPath, 64, font);
    renderer.Prebake(GameArt::FirstScreen());
  });
  WindowOptions wo;
  wo.width = opt.width;
  wo.height = opt.height;
  wo.offscreen = opt.offscreen;
  std::string error;
  const bool opened = window.Open(wo, &error);
  early.join();
  if (!opened) {
    std::fprintf(stderr, "hollowmere: no window: %s\n", error.c_str());
    return 1;
  }
  if (!fontBaked) Log::Write("No font: labels stay empty");
  else Font::Install(&font);
  renderer.FirstFrameFromMeshes();  // the atlas, prebaked meanwhile, comes in with the second frame
  if (!renderer.Init(Font::Default(), &error)) {
    std::fprintf(stderr, "hollowmere: renderer: %s\n", error.c_str());
    return 1;
  }

  // The speakers when there are any; a picture or an offscreen window mixes silently, like the headless app.
  // A sound played before the background made it is made when it is wanted (the music, on a live
  // output, starts once it is made).
  std::optional<OpenALDevice> audio;
  if (heard) {
    audio.emplace(OpenALDevice::Want::Output);
    AudioDevice::Install(&*audio);
  }
  // The game's own ad service: videos shown as a break in the game (the setting can switch it off or make
  // every video fail, to reach each branch by hand).
  LocalAds ads(LocalAds::ParseSetting(opt.run.ads.empty() ? "on" : opt.run.ads).value_or(LocalAds::Setting::On));
  AdService::Install(&ads);
  bool shot = false;  // the screenshot asked for is written
  if (!opt.watch.empty()) {
    LinkOpener::UseSystemOpener(false);  // a recorded press of RATE is only logged
    const int status = WatchInWindow(opt, window, renderer);
    AdService::Install(nullptr);
    Font::Install(nullptr);
    return StatusAfterSaves(status, "hollowmere");
  }
  std::string watchNext;  // a kept best run the leaderboard screen asked to watch
  int framesDrawn = 0;
  // The run raced (--ghost), a kept best when `ghostKept`.
  std::string ghostPath = opt.ghost == "best" ? std::string() : opt.ghost;
  bool ghostKept = false;
  if (opt.ghost == "best" && services.games()) {
    const float mode = opt.run.modeGiven ? opt.run.mode : Prefs::Current().GetFloat(PrefKeys::mode);
    services.games()->Activate();  // its store read now, as the sign-in would
    ghostPath = Race::BestOf(*services.games(), mode);
    ghostKept = true;
    if (ghostPath.empty()) Log::Write("Ghost: no best run of this mode kept yet");
  }
  while (true) {
    // One scene at a time: the game's goes while the film plays, and a fresh one starts after it.
    if (!watchNext.empty()) {
      // --show watch: the film's picture, of its frame 200, once the button has been pressed.
      FilmShot picture;
      if (opt.show == "watch" && !opt.screenshot.empty()) {
        picture.frames = 200;
        picture.fixedSeconds = opt.run.frameSeconds;
        picture.screenshot = opt.screenshot;
      }
      const bool goOn = WatchKeptRun(watchNext, window, renderer, picture);
      if (!picture.screenshot.empty()) shot = picture.written;
      if (!goOn) break;
    }
    watchNext.clear();
    // A race: the ghost is worked out before the scene exists, and the scene starts as the ghost's run
    // did, so both climb the same stairs in its mode. Every run of a race is a fresh scene of that start.
    std::optional<Race> race;
    if (!ghostPath.empty()) {
      std::string why;
      race.emplace();
      if (!race->Prepare(ghostPath, ghostKept, why)) {
        Log::Write("Ghost: no race, " + why);
        race.reset();
        ghostPath.clear();
      }
    }
    GhostBox::track = race ? &race->track : nullptr;
    bool raceAgain = false;
    const int framesBefore = framesDrawn;  // --frames counts the frames of every scene
    int raceRestarts = -1;
    // With a score server a run is played on one of its tickets, the scene's own first run too: its seed
    // is a held ticket's for the mode the scene starts in (none held: the run stays on this machine). A
    // race climbs its ghost's stairs instead, so its runs stay here.
    std::optional<OnlineGamesClient> online;
    uint64_t sceneSeed = race ? race->seed() : opt.run.seed;
    if (!opt.scoresServer.empty()) {
      OnlineConfig config;
      config.server = opt.scoresServer;
      config.playerName = opt.playerName;
      config.dataDir = DataDir::Path();
      online.emplace(config);
      const float startMode = !opt.showcase.empty() ? 0 : opt.run.modeGiven ? opt.run.mode : ModHud::LoadMode();
      if (!race) sceneSeed = online->TakeSeed(startMode).value_or(opt.run.seed);
    }
    Scene scene(sceneSeed);
    // --mode decides the mode for this process; without it the menu's selector loads the stored one.
    if (opt.run.modeGiven) ModHud::forcedMode = opt.run.mode;
    if (race) ModHud::forcedMode = race->script.mode;
    else if (!opt.run.modeGiven && opt.showcase.empty()) ModHud::forcedMode.reset();  // a race that ended
    if (!opt.showcase.empty()) ModHud::forcedMode = 0;  // no obstacles but the one shown
    // The store page opens in the system's browser for a person playing; a bot or a picture only logs it.
    LinkOpener::UseSystemOpener(!scratch);
    std::optional<WatchedBot> bot;
    if (opt.run.bot) bot.emplace(BotModel::FromTuning(Clock::kTickSeconds));
    if (bot && !opt.show.empty()) bot->bot().pressPlay = false;  // the picture is of the menu
    std::optional<ShopTour> tour;
    if (opt.show == "shop") tour.emplace();  // it plays instead of the bot
    BuildGameScene(scene);
    scene.AddSystem(&renderer);
    if (audio) scene.AddSystem(&*audio);
    int w = 0, h = 0;
    window.DrawableSize(w, h);
    Screen::SetSize(w, h);
    scene.Load();
    if (race) race->Start(scene);

    // Every run is recorded; with a score server each one that ends is sent with its recording.
    RunRecorder recorder(sceneSeed, Clock::kTickSeconds);
    // The local games service keeps the recording of each of its ten bests, to watch from LEADERS.
    if (LocalGames* games = services.games()) {
      games->recordedRun = [&recorder] { return recorder.ended() ? recorder.script().Serialize() : std::string(); };
      games->watchRun = [&watchNext](const std::string& path) { watchNext = path; };
      // A race chosen (or put away) starts on a fresh scene of its own.
      games->raceRun = [&](const std::string& path) {
        ghostPath = path;
        ghostKept = true;
        raceAgain = true;
      };
      games->racing = race ? ghostPath : std::string();
    }
    if (online) {
      online->recordedRun = [&recorder] { return recorder.ended() ? recorder.script().Serialize() : std::string(); };
      online->awaitsRecording = true;
      GamesClient::Install(&*online);
      RunSeeds::Install(&*online);  // each restart's run on a ticket too
      online->Activate();
    }
    // Drawn frames of the fixed --dt when the picture must be reproducible (a screenshot) or when --dt
    // asks the window to draw at that rate (a display of another rate, to try); real time otherwise. The
    // game ticks at its one rate either way, so every run can be replayed.
    const bool fixedStep = !opt.screenshot.empty() || opt.run.dtGiven;
    WallClock::time_point last = WallClock::now(), next = last;
    bool running = true;
    std::string shotError = "the game quit before frame " + std::to_string(opt.run.frames);
    // Each tick's input from the bot or the tour, and each tick into the recording. The player's keys
    // since the last tick reach the game beside the bot's input.
    uint8_t playerKeys = 0;
    TickHooks hooks(scene);
    hooks.begin = [&] {
      if (tour) {
        scene.input().Override(tour->Next());
      } else if (bot) {  // --bot: watch the bot play
        bot->Feed(scene.input(), playerKeys);
        playerKeys = 0;
      }
      recorder.BeforeFrame(scene);
    };
    hooks.end = [&] {
      // The race's run over, PLAY begins the next race on a fresh scene of the ghost's start.
      if (race && GameManager::instance) {
        if (raceRestarts < 0) raceRestarts = GameManager::instance->restarts();
        raceAgain = raceAgain || GameManager::instance->restarts() != raceRestarts;
      }
      recorder.AfterFrame(scene);
      if (online && recorder.justEnded()) online->RunRecorded();  // the menu's report of it goes out now
      if (recorder.justEnded())
        if (LocalGames* games = services.games()) games->RunRecorded();
    };
    for (int frame = 0; running && !scene.clock().quitRequested &&
                        (!opt.framesGiven || framesBefore + frame < opt.run.frames) && watchNext.empty() && !raceAgain;
         ++frame, ++framesDrawn) {
      SDL_Event e;
      uint8_t keys = 0;
      while (SDL_PollEvent(&e))
        if (!HandleEvent(e, scene, window, keys)) running = false;
      // A store page or a shared picture opened by a program that has ended leaves no zombie behind.
      LinkOpener::Reap(false);
      // --show: the menu needs about a second to fade in fully, the dialog shows at once.
      const bool endsInMenu = opt.show == "menu" || opt.show == "leaders" || opt.show == "achievements" ||
                              opt.show == "watch" || opt.show == "race";
      if ((endsInMenu || opt.show == "share") && frame == opt.run.frames - kShowMenuFrames && GameManager::instance &&
          !GameManager::instance->gameOver) {
        // A record: at least 31 and over the best shown, whatever the bot managed.
        if (opt.show == "share" && MenuPanel::instance) {
          while (GameManager::instance->GetScore() < std::max(31, MenuPanel::instance->bestScore + 1))
            GameManager::instance->IncreaseScore();
          // Points without landings: the check on coming back from the share sheet would close the game.
          if (LevelGenerator::instance) LevelGenerator::instance->checkScore = false;
        }
        GameManager::instance->GameOver(false);
      }
      if (frame == opt.run.frames - kShowQuitFrames && Services::instance) {
        if (opt.show == "leaders") Services::instance->ShowLeaderboard();
        if (opt.show == "watch" || opt.show == "race") Services::instance->ShowLeaderboard();
        if (opt.show == "achievements") Services::instance->ShowAchivements();
      }
      if ((opt.show == "continue" || opt.show == "coins" || opt.show == "break") &&
          frame == opt.run.frames - kShowMenuFrames)
        ShowOffer(opt.show);
      // --show watch|race: the leaderboard screen's button pressed as a finger would, a few frames later.
      if ((opt.show == "watch" || opt.show == "race") && frame == opt.run.frames - kShowQuitFrames + 3)
        PressRowAction(scene, opt.show == "watch" ? "WATCH BEST" : "RACE BEST");
      const bool backNow = opt.show == "quit" && frame == opt.run.frames - kShowQuitFrames;
      if (tour) {
        if (frame == kShopTourRunFrames && GameManager::instance && !GameManager::instance->gameOver)
          GameManager::instance->GameOver(false);
      } else if (bot) {
        playerKeys |= keys;
        if (backNow) playerKeys |= 1u << static_cast<unsigned>(Key::Back);
      } else if (backNow) {
        scene.input().FeedKey(Key::Back);
      }
      window.DrawableSize(w, h);
      Screen::SetSize(w, h);

      WallClock::time_point now = WallClock::now();
      float dt = fixedStep ? opt.run.frameSeconds : std::chrono::duration<float>(now - last).count();
      last = now;
      scene.Tick(dt);
      if (!opt.screenshot.empty() && framesBefore + frame == opt.run.frames - 1) {
        // Read back before the swap, while the frame just drawn is still the back buffer.
        shot = renderer.CapturePNG(opt.screenshot, &shotError);
      }
      window.Swap();
      if (frame == 0 && !opt.showcase.empty() && !Showcase::Place(opt.showcase))
        Log::Write("Showcase: no staircase to place " + opt.showcase + " on");

      // Pace to the requested rate; swap intervals are not honoured everywhere, so sleep ourselves.
      // A picture runs as fast as it can.
      int fps = scene.clock().targetFrameRate;
      const double interval = opt.run.dtGiven ? opt.run.frameSeconds : fps > 0 ? 1.0 / fps : 0;
      if (interval > 0 && opt.screenshot.empty()) {
        next += std::chrono::duration_cast<WallClock::duration>(std::chrono::duration<double>(interval));
        WallClock::time_point after = WallClock::now();
        if (next > after) std::this_thread::sleep_until(next);
        else next = after;  // fell behind: don't sprint to catch up
      }
    }
    // Quitting loses the focus for good: the shop keeps its boxes then.
    scene.SetFocus(false);
    scene.RemoveSystem(&renderer);
    if (audio) scene.RemoveSystem(&*audio);
    if (online) {
      online->Drain(3000);  // a run still being sent stays in the queue either way
      RunSeeds::Install(nullptr);
      GamesClient::Install(nullptr);
    }
    if (LocalGames* games = services.games()) {
      games->recordedRun = nullptr;
      games->watchRun = nullptr;
      games->raceRun = nullptr;
    }
    GhostBox::track = nullptr;
    if ((!watchNext.empty() || raceAgain) && running && !scene.clock().quitRequested) continue;
    if (shot) std::printf("screenshot: %s (%dx%d)\n", opt.screenshot.c_str(), w, h);
    else if (!opt.screenshot.empty()) std::fprintf(stderr, "hollowmere: screenshot not written: %s\n", shotError.c_str());
    break;
  }
  AdService::Install(nullptr);
  Font::Install(nullptr);
  if (!opt.screenshot.empty() && !shot) return 1;
  return StatusAfterSaves(0, "hollowmere");
}
