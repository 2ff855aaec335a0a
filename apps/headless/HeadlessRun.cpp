#include "HeadlessRun.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <limits>
#include <optional>

#include "Bot.h"
#include "flow/GameManager.h"
#include "flow/ModHud.h"
#include "flow/RunRecorder.h"
#include "fx/SoundBank.h"
#include "level/LevelGenerator.h"
#include "platform/Log.h"
#include "platform/audio/OpenALDevice.h"
#include "platform/Scene.h"
#include "platform/TickHooks.h"
#include "platform/render/Screen.h"
#include "platform/WavFile.h"
#include "platform/services/LocalAds.h"
#include "platform/services/ScriptedAds.h"
#include "platform/services/ServiceCalls.h"
#include "platform/ui/UIRect.h"
#include "platform/physics/Rigidbody.h"
#include "obstacles/ObstacleKind.h"
#include "player/Player.h"
#include "player/PlayerHead.h"
#include "scene/GameScene.h"
#include "services/AdsController.h"
#include "shop/PlayerCoins.h"

namespace hm {

bool g_trace = false;
std::string g_wavPath;

namespace {

// The command line's (or the recording's) mode, whatever the data folder holds; for one run or session.
struct RunMode {
  std::optional<float> before = ModHud::forcedMode;
  explicit RunMode(float m) { ModHud::forcedMode = m; }
  ~RunMode() { ModHud::forcedMode = before; }
};

// A run's sound when someone will hear it (a WAV): mixed for real into memory on the loopback device, the
// same code as a player's, silent and repeatable. Otherwise no device at all, and nothing is made or
// mixed: nothing of a run depends on its sound. It is the sound device for as long as it lives; its scene
// must go first.
class RunAudio {
 public:
  RunAudio(int sampleRate, bool heard) {
    AudioDevice::Install(nullptr);
    if (!heard) return;
    device_.emplace(OpenALDevice::Want::Loopback, sampleRate);
    AudioDevice::Install(&*device_);
    for (const AudioClip* clip : SoundBank::Get().All()) device_->Preload(*clip);  // before the frames, not in them
  }
  ~RunAudio() { AudioDevice::Install(nullptr); }
  RunAudio(const RunAudio&) = delete;
  RunAudio& operator=(const RunAudio&) = delete;
  /// The frame loop advances the mix.
  void AddTo(Scene& scene) {
    if (device_) scene.AddSystem(&*device_);
  }
  OpenALDevice* device() { return device_ ? &*device_ : nullptr; }

 private:
  std::optional<OpenALDevice> device_;
};

// The ad service `ads` names, fresh, installed for one run or session; the app's own is back after it.
class RunAds {
 public:
  explicit RunAds(const std::string& ads) {
    ServiceCalls::Clear();
    service_ = MakeAdService(ads);
    AdService::Install(service_.get());
  }
  ~RunAds() {
    AdService::Install(before_);
    ServiceCalls::Clear();
  }
  RunAds(const RunAds&) = delete;
  RunAds& operator=(const RunAds&) = delete;

 private:
  AdService* before_ = &AdService::Current();
  std::unique_ptr<AdService> service_;
};

uint64_t Fnv(uint64_t h, const void* data, size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ULL;
  return h;
}

// Every active rigid body among an object's own and its descendants'.
template <class Visit>
void ForEachBody(Transform& t, Visit&& visit) {
  if (!t.gameObject().activeSelf()) return;
  if (auto* rb = t.gameObject().GetComponent<Rigidbody>(); rb && rb->enabled()) visit(*rb);
  for (Transform* child : t.children()) ForEachBody(*child, visit);
}

// Height of the staircase's tread under x, or NaN where there is none.
float TreadHeightAt(const std::vector<Vec3>& p, float x) {
  for (size_t i = 1; i < p.size(); ++i)
    if (p[i - 1].y == p[i].y && x >= p[i - 1].x && x <= p[i].x) return p[i].y;
  return std::nanf("");
}

// How deep the box's bottom corner region lies inside the step of a tread under its width, up to half the
// box's height above its bottom (one further up is a step beside it, or the box is half in it): the
// shallower of the depth below the tread and the overlap across it, since a box standing beside a
// higher step with its side a hair into the riser is that hair deep, not the riser's height. Negative
// while it stands on its skin.
float SinkBelowTread(const std::vector<Vec3>& p, Vec2 centre, Vec2 size) {
  const float left = centre.x - size.x / 2, right = centre.x + size.x / 2, bottom = centre.y - size.y / 2;
  float deepest = -std::numeric_limits<float>::infinity();
  for (size_t i = 1; i < p.size(); ++i) {
    const Vec3 a = p[i - 1], b = p[i];
    if (a.y != b.y || b.x <= left || a.x >= right || a.y > bottom + size.y / 2) continue;
    const float across = std::min(right - a.x, b.x - left);
    deepest = std::max(deepest, std::min(a.y - bottom, across));
  }
  return deepest;
}

// Obstacle parts that fall freely (dogs, drops) and thrown coins that lie well below the tread under them:
// they went through the staircase.
int LooseBodiesBelowTheirTread(const std::vector<Vec3>& points) {
  int count = 0;
  auto check = [&](Rigidbody& rb) {
    if (rb.bodyType() != BodyType::Dynamic) return;
    const Vec2 p = rb.position();
    const float tread = TreadHeightAt(points, p.x);
    if (!std::isnan(tread) && p.y < tread - 0.3f) ++count;
  };
  for (const auto& o : LevelGenerator::instance->obstacles()) {
    if (!o || !o->gameObject().activeInHierarchy()) continue;
    ForEachBody(*o, check);
  }
  for (const auto& c : LevelGenerator::instance->coins)
    if (c) ForEachBody(*c, check);
  return count;
}

}  // namespace

// Whether the run is over: the menu is up, or it ended and no video, offer or continue is still to come.
bool RunOver() {
  const GameManager& gm = *GameManager::instance;
  if (gm.menu) return true;
  return gm.gameOver && !(AdsController::instance && AdsController::instance->Busy());
}

constexpr int kSettleFrames = 120;
constexpr int kQuietFrames = 10;

// A recorded run that began with a restart in place begins so again: the clocks as they stood before its
// first frame, and the restart at the start of that frame (where the play button's restart runs), with
// the run seed and the counters the runs before had left.
void StartAsRecorded(Scene& scene, const RunStart& start) {
  // The scene's own first staircase is built first, by nobody touching anything: a restart never comes
  // while a batch is still building (the menu takes longer than a batch), and neither does this one.
  // The flag goes down when the first of two batches ends: quiet for longer than a batch lasts (five stairs
  // a frame apart) means every batch has ended. That staircase holds no obstacles, whose delayed starts
  // would draw from the run's stream after the restart.
  LevelGenerator* level = LevelGenerator::instance;
  const bool obstacles = level && level->enableObstacles;
  if (level) level->enableObstacles = false;
  for (int i = 0, quiet = 0; i < kSettleFrames && quiet < kQuietFrames; ++i) {
    scene.input().Override(InputFrame{});
    scene.Tick(Clock::kTickSeconds);  // one tick each
    quiet = level && !level->building() ? quiet + 1 : 0;
  }
  if (level) level->enableObstacles = obstacles;
  Clock& c = scene.clock();
  c.frameCount = start.frameCount;
  c.unscaledTime = start.unscaledTime;
  c.frameTime = c.time = start.frameTime;
  c.fixedTime = start.fixedTime;
  c.timeScale = start.timeScale;
  ServiceCalls::Post([start] { RunRecorder::RestartAs(start); });
}

namespace {

// What a run shows tick by tick, for its line: its deepest landing, rift entries, the tick of its last
// point, and loose bodies found below their tread.
struct RunWatch {
  int lastScore = 0;
  // Entries the box made before the run's first tick: a run that starts in the rift (a restart in place
  // the box made there) did not enter it, and the server grants the rift's achievement from this count.
  int riftsBefore = Player::instance ? Player::instance->riftEntries() : 0;
  /// After the run's tick `frame` (0 for its first).
  void AfterFrame(RunResult& r, int frame) {
    Player& p = *Player::instance;
    if (p.Grounded() && p.canControl)
      r.deepest = std::max(r.deepest, SinkBelowTread(LevelGenerator::instance->levelPoints(), p.Position().xy(),
                                                     GameTuning::Default().boxSize));
    r.rifts = p.riftEntries() - riftsBefore;
    const int score = GameManager::instance->GetScore();
    if (score != lastScore) r.lastPointFrame = frame + 1;
    lastScore = score;
    if (frame % 10 == 0) r.obstacleTunnels += LooseBodiesBelowTheirTread(LevelGenerator::instance->levelPoints());
  }
};

// How the run that the scene holds has gone: its score, coins and final pose, and, once it is over, how it
// ended (from the run's own log lines and the box) and what last hit the box.
void Conclude(const Scene& scene, RunResult& r) {
  r.score = GameManager::instance->GetScore();
  r.coins = PlayerCoins::instance ? PlayerCoins::instance->CoinsCount() : 0;
  r.continues = AdsController::instance ? AdsController::instance->continues.count : 0;
  Player& player = *Player::instance;
  r.finalPosition = player.Position();
  if (GameManager::instance->gameOver) {
    if (Log::Contains("Fall")) {
      r.ended = "fall";
      float tread = TreadHeightAt(LevelGenerator::instance->levelPoints(), r.finalPosition.x);
      r.tunnelled = !std::isnan(tread) && r.finalPosition.y < tread - 0.25f;
    } else if (Log::Contains("Stucked")) {
      r.ended = "stuck";
    } else if (player.pushed) {
      r.ended = "pushed";
      r.by = "dog";
    } else if (player.Catched()) {
      r.ended = "caught";
      r.by = "spider";
    } else if (player.WaterHits() >= 5) {
      r.ended = "drowned";
      r.by = "tap";
    } else {
      r.ended = "dead";
    }
  }
  if (r.by.empty()) r.by = ObstacleKind(player.LastHitBy());
  r.stateHash = StateHash(scene, r.score);
}

template <class NextInput>
RunResult Play(uint64_t seed, float mode, const DisplayFrames& display, int maxFrames, NextInput next, InputScript* record,
               const std::string& ads = {}, const RunStart* start = nullptr, const TickWatch& watch = {}) {
  RunMode force(mode);
  Log::Clear();  // the run's own diagnostic lines tell how it ended
  RunResult r;
  r.seed = seed;
  r.mode = mode;
  if (record) {
    record->seed = seed;
    record->mode = mode;
    record->frameSeconds = Clock::kTickSeconds;
    record->ads = ads;
    record->ClearFrames();
  }
  // The run's own ad service, fresh for it: its readiness and results are part of what the run is.
  RunAds installAds(ads);
  const bool listen = !g_wavPath.empty();
  RunAudio audio(44100, listen);
  std::vector<float> heard;
  if (listen) audio.device()->Record(&heard);
  Scene scene(seed);
  BuildGameScene(scene);
  audio.AddTo(scene);
  scene.Load();
  if (start) StartAsRecorded(scene, *start);
  RunWatch tickWatch;
  int frame = 0;  // game ticks played
  bool done = false;
  InputFrame in;
  TickHooks hooks(scene);
  hooks.begin = [&] {
    if (done || frame >= maxFrames || !next(frame, in)) {
      done = true;
      scene.StopTicking();
      return;
    }
    scene.input().Override(in);
    if (record) record->Append(in);
  };
  hooks.end = [&] {
    if (g_trace) {
      Player& p = *Player::instance;
      Vec3 pos = p.Position();
      const PlayerHead* head = PlayerHead::instance;
      std::fprintf(stderr,
                   "%5d in=%d%d%d pos=(%.3f,%.3f) rot=%.1f ground=%d ctl=%d dead=%d head=%s water=%d v=(%.2f,%.2f) "
                   "score=%d\n",
                   frame, in.down, in.held, in.up, pos.x, pos.y, p.transform().rotation(), p.Grounded(),
                   p.canControl, p.dead, !head ? "-" : head->hidden ? "hidden" : head->hiddenHalf ? "half" : "out",
                   p.WaterHits(), p.Velocity().x, p.Velocity().y, GameManager::instance->GetScore());
    }
    tickWatch.AfterFrame(r, frame);
    ++frame;
    if (watch) watch(scene, frame);
    if (RunOver() || scene.clock().quitRequested) {
      done = true;
      scene.StopTicking();
    }
  };
  while (!done) {
    scene.Tick(display());
    // Nothing is drawn here, so a capture the game asks for (a record's picture) is never written.
    if (Screen::HasCaptureRequests())
      for (const std::string& path : Screen::TakeCaptureRequests()) Log::Write("Screen capture: no renderer, " + path + " not written");
  }
  // The run ends the app's session: what the app keeps on losing focus (the shop's boxes) is kept.
  scene.SetFocus(false);
  r.frames = frame;
  if (listen) {
    std::string error;
    if (!WavFile::Write(g_wavPath, heard, audio.device()->sampleRate(), 2, &error)) r.error = error;
    g_wavPath.clear();
  }
  Conclude(scene, r);
  return r;
}

}  // namespace

std::unique_ptr<AdService> MakeAdService(const std::string& ads) {
  if (ads.empty() || !InputScript::ValidAds(ads)) return nullptr;
  if (auto setting = LocalAds::ParseSetting(ads)) return std::make_unique<LocalAds>(*setting);
  auto results = ScriptedAds::FromLetters(std::string_view(ads).substr(std::string_view("results ").size()));
  return results ? std::make_unique<ScriptedAds>(std::move(*results)) : nullptr;
}

uint64_t StateHash(const Scene& scene, int score) {
  uint64_t h = 1469598103934665603ULL;
  for (auto& o : scene.objects()) {
    // The world's objects: the UI (a rectangle, or anything inside one) sits where the layout and the
    // menu's history put it (the shop's carousel holds as many boxes as the data folder does), not where
    // the run left it.
    if (!o->activeInHierarchy()) continue;  // a pooled coin keeps where an earlier run left it
    bool ui = false;
    for (const Transform* t = &o->transform(); t && !ui; t = t->parent()) ui = UIRect::Of(t->gameObject()) != nullptr;
    if (ui) continue;
    // + 0.0f: a zero is a zero whichever its sign (a head turned back by -0 is not turned).
    Vec3 p = o->transform().position();
    p = {p.x + 0.0f, p.y + 0.0f, p.z + 0.0f};
    float rot = o->transform().rotation() + 0.0f;
    h = Fnv(h, &p, sizeof p);
    h = Fnv(h, &rot, sizeof rot);
  }
  return Fnv(h, &score, sizeof score);
}

std::vector<SessionRun> BotSession(uint64_t seed, float mode, float displaySeconds, int runs, int maxFrames,
                                   const std::string& ads, const std::function<void()>& loaded,
                                   const std::function<void(const RunRecorder&)>& afterFrame) {
  RunMode force(mode);
  RunAds installAds(ads);  // one for the whole session: what it has loaded carries from run to run
  Log::Clear();  // each run's own diagnostic lines tell how it ended
  std::vector<SessionRun> out;
  RunAudio audio(44100, false);  // a session writes no WAV
  Scene scene(seed);
  BuildGameScene(scene);
  audio.AddTo(scene);
  scene.Load();
  if (loaded) loaded();
  Bot bot(BotModel::FromTuning(Clock::kTickSeconds));
  RunRecorder recorder(seed, Clock::kTickSeconds);
  RunResult current;  // the run under way, as its ticks go
  RunWatch watch;
  int runsBegun = 0;
  auto take = [&] {
    SessionRun run;
    run.script = recorder.script();
    run.result = std::move(current);
    RunResult& r = run.result;
    r.seed = run.script.seed;
    r.mode = mode;
    r.frames = static_cast<int>(run.script.FrameCount());
    Conclude(scene, r);
    out.push_back(std::move(run));
  };
  int frame = 0;  // game ticks
  bool done = false;
  TickHooks hooks(scene);
  hooks.begin = [&] {
    if (done || frame >= maxFrames || static_cast<int>(out.size()) >= runs) {
      done = true;
      scene.StopTicking();
      return;
    }
    const InputFrame in = bot.Decide();
    scene.input().Override(in);
    recorder.BeforeFrame(scene);
  };
  hooks.end = [&] {
    ++frame;
    recorder.AfterFrame(scene);
    if (afterFrame) afterFrame(recorder);
    if (recorder.runs() != runsBegun) {  // a restart began the next run in this tick
      runsBegun = recorder.runs();
      current = RunResult{};
      watch = RunWatch{};
    }
    watch.AfterFrame(current, static_cast<int>(recorder.script().FrameCount()) - 1);
    if (!recorder.justEnded()) return;
    take();
    Log::Clear();
  };
  while (!done) scene.Tick(displaySeconds);
  // A run the tick limit cut off is a line too ("timeout"), so a run that stands still shows.
  if (static_cast<int>(out.size()) < runs && recorder.runs() > static_cast<int>(out.size()) && !recorder.ended())
    take();
  scene.SetFocus(false);
  return out;
}

RunResult BotRun(uint64_t seed, float mode, float displaySeconds, int maxFrames, InputScript* record,
                 const std::string& ads) {
  Bot bot(BotModel::FromTuning(Clock::kTickSeconds));
  bot.trace = g_trace;
  return Play(seed, mode, [displaySeconds] { return displaySeconds; }, maxFrames,
              [&](int, InputFrame& in) {
                in = bot.Decide();
                return true;
              },
              record, ads);
}

RunResult ReplayRun(const InputScript& script, const DisplayFrames& display, const TickWatch& watch) {
  InputScript::Cursor cursor(script);
  // A script read from a file holds at most the headless frame limit, which fits an int.
  return Play(script.seed, script.mode, display ? display : DisplayFrames([] { return Clock::kTickSeconds; }), static_cast<int>(script.FrameCount()),
              [&](int, InputFrame& in) { return cursor.Next(in); }, nullptr, script.ads,
              script.start ? &*script.start : nullptr, watch);
}

RunResult IdleRun(uint64_t seed, float mode, float displaySeconds, int frames, const std::string& ads) {
  return Play(seed, mode, [displaySeconds] { return displaySeconds; }, frames, [](int, InputFrame&) { return true; },
              nullptr, ads);
}

std::string ToJson(const RunResult& r) {
  char buf[560];
  std::snprintf(buf, sizeof buf,
                "{\"seed\":%llu,\"mode\":\"%s\",\"score\":%d,\"coins\":%d,\"ended\":\"%s\",\"by\":\"%s\",\"tunnelled\":%s,\"obstacleTunnels\":%d,"
                "\"frames\":%d,\"lastPointFrame\":%d,\"deepest\":%.5f,\"rifts\":%d,\"x\":%.4f,\"y\":%.4f,"
                "\"hash\":\"%016llx\"}",
                static_cast<unsigned long long>(r.seed), r.mode == 0 ? "classic" : "hardcore", r.score, r.coins,
                r.ended.c_str(), r.by.c_str(), r.tunnelled ? "true" : "false", r.obstacleTunnels, r.frames, r.lastPointFrame, r.deepest, r.rifts,
                r.finalPosition.x, r.finalPosition.y, static_cast<unsigned long long>(r.stateHash));
  return buf;
}

}  // namespace hm
