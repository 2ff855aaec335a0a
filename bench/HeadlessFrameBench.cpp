// One headless frame of a run the bot plays: the scene's frame (physics steps, the box, the staircase, the
// obstacles, the coins, the menu, the camera), which is what a phone runs, timed as the bot's presses are
// played back, apart from the bot's decisions, which no phone runs. Two runs side by side in one program, so their figures
// compare: a classic run, and a hardcore run at the obstacle density a run of 300 stairs reaches (the
// generator's chance at its cap from the first batch on). Reports the median and the 99th percentile frame,
// the bot's decision and the two together, the obstacles alive, and the heap allocations per frame beside
// the game's own: a batch of stairs (its routine, the staircase's rebuilt buffers at its end), the copies
// of new obstacles, a new point (the landing record grows) and the end of a run. A frame that allocates
// anywhere else is counted apart; it should never happen.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "Bot.h"
#include "flow/GameManager.h"
#include "flow/ModHud.h"
#include "level/LevelGenerator.h"
#include "platform/Prefs.h"
#include "player/Player.h"
#include "platform/Scene.h"
#include "scene/GameScene.h"
#include "tests/CountingNew.h"

namespace {

using namespace hm;

// The frames the bot plays from a fresh scene: its input for each, and how long each decision took.
struct BotFrames {
  std::vector<InputFrame> inputs;
  std::vector<double> decideMicros, withBotMicros;
  int finalScore = 0;
  uint64_t finalPoseHash = 0;
};

// Where the box ended, to tell that a playback went the bot's way.
uint64_t PoseHash() {
  const Vec3 p = Player::instance ? Player::instance->Position() : Vec3{};
  uint64_t h = 0;
  for (float v : {p.x, p.y}) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    h = h * 1000003u + bits;
  }
  return h;
}

// Builds the benchmark's scene: hardcore at its fullest, as dense as the obstacles get after about 15
// batches (75 stairs) and stay.
GameSceneHandles BuildScene(Scene& scene, float mode) {
  Prefs::Install(nullptr);
  ModHud::forcedMode = mode;  // the mode selector loads it as the scene loads
  GameSceneHandles h = BuildGameScene(scene);
  if (mode == 1) h.level->obstacleChance.min = h.level->obstacleChance.max;
  scene.Load();
  return h;
}

BotFrames RecordBot(float mode, int frames) {
  BotFrames out;
  out.inputs.reserve(static_cast<size_t>(frames));
  out.decideMicros.reserve(static_cast<size_t>(frames));
  out.withBotMicros.reserve(static_cast<size_t>(frames));
  Scene scene(7);
  BuildScene(scene, mode);
  Bot bot(BotModel::FromTuning(1.0f / 60));
  GameManager& gm = *GameManager::instance;
  for (int i = 0; i < frames; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    const InputFrame in = bot.Decide();
    auto tDecided = std::chrono::steady_clock::now();
    scene.input().Override(in);
    scene.Tick(1.0f / 60);
    auto t1 = std::chrono::steady_clock::now();
    out.inputs.push_back(in);
    out.decideMicros.push_back(std::chrono::duration<double, std::micro>(tDecided - t0).count());
    out.withBotMicros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    if (gm.gameOver) gm.Restart();
  }
  out.finalScore = gm.GetScore();
  out.finalPoseHash = PoseHash();
  return out;
}

void PlayFrames(benchmark::State& state, float mode) {
  // The bot plays first, untimed, and its presses are kept; then a fresh scene plays them again and only
  // its frames are timed. A run is the same given its seed and input, so the second is the bot's run. Timed
  // live, each frame would follow the bot's searches (tens of microseconds in hardcore), which leave the
  // caches cold as no phone's frame finds them.
  constexpr int kWarmUp = 600;  // the first hops fill every reused buffer
  const int timed = static_cast<int>(state.max_iterations);
  const BotFrames bot = RecordBot(mode, kWarmUp + timed);
  Scene scene(7);
  GameSceneHandles h = BuildScene(scene, mode);
  LevelGenerator& level = *h.level;
  GameManager& gm = *GameManager::instance;
  size_t next = 0;
  for (; next < static_cast<size_t>(kWarmUp); ++next) {
    scene.input().Override(bot.inputs[next]);
    scene.Tick(1.0f / 60);
    if (gm.gameOver) gm.Restart();
  }
  std::vector<double> tickMicros;
  tickMicros.reserve(static_cast<size_t>(timed));
  long allocations = 0, frames = 0, batches = 0, created = 0, strayFrames = 0, alive = 0, lastStairFrame = -10;
  bool wasBuilding = level.building();
  for (auto _ : state) {
    long count;
    const int createdBefore = level.obstaclesCreated();
    const int stairsBefore = level.stairsBuilt();
    const int scoreBefore = gm.GetScore();
    {
      test::AllocationCount counting;
      scene.input().Override(bot.inputs[next++]);
      auto t0 = std::chrono::steady_clock::now();
      scene.Tick(1.0f / 60);
      auto t1 = std::chrono::steady_clock::now();
      count = counting.count();
      tickMicros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    allocations += count;
    ++frames;
    const bool building = level.building();
    const bool batchStarted = building && !wasBuilding;
    batches += batchStarted;
    wasBuilding = building;
    const bool creating = level.obstaclesCreated() != createdBefore;
    created += creating;
    // A batch's end rebuilds the staircase's buffers a frame or two after its last stair.
    if (batchStarted || creating || level.stairsBuilt() != stairsBefore) lastStairFrame = frames;
    // A new point appends a landing to the box's record of them.
    const bool scored = gm.GetScore() != scoreBefore;
    if (count > 0 && frames - lastStairFrame > 2 && !scored && !gm.gameOver) ++strayFrames;
    alive += static_cast<long>(level.obstacles().size());
    if (gm.gameOver) {
      state.PauseTiming();
      gm.Restart();
      state.ResumeTiming();
    }
  }
  if (gm.GetScore() != bot.finalScore || PoseHash() != bot.finalPoseHash) {
    state.SkipWithError("the playback did not go the bot's way");
    return;
  }
  auto median = [](std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(static_cast<double>(v.size() - 1) * q)];
  };
  const std::vector<double> decide(bot.decideMicros.begin() + kWarmUp, bot.decideMicros.end());
  const std::vector<double> withBot(bot.withBotMicros.begin() + kWarmUp, bot.withBotMicros.end());
  const double n = static_cast<double>(frames);
  // The game's frame: the scene's, played back from the bot's presses.
  state.counters["frame_median_us"] = median(tickMicros, 0.5);
  state.counters["frame_p99_us"] = median(tickMicros, 0.99);
  // The bot's decision (its hop simulations while it waits), and the two together, as the bot played.
  state.counters["bot_median_us"] = median(decide, 0.5);
  state.counters["with_bot_median_us"] = median(withBot, 0.5);
  state.counters["with_bot_p99_us"] = median(withBot, 0.99);
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / n;
  state.counters["batches_per_frame"] = static_cast<double>(batches) / n;
  state.counters["obstacles_created_per_frame"] = static_cast<double>(created) / n;
  state.counters["stray_alloc_frames"] = static_cast<double>(strayFrames);
  state.counters["obstacles_alive"] = static_cast<double>(alive) / n;
  state.counters["score"] = gm.GetScore();
}

int CountTree(const GameObject& o, int& components) {
  components += static_cast<int>(o.components().size());
  int objects = 1;
  for (const Transform* child : o.transform().children()) objects += CountTree(child->gameObject(), components);
  return objects;
}

// What one copy of a kind's template costs when the generator creates it: the objects and components in
// the copy, the heap allocations and the time of the copy itself (with its Awake and OnEnable), and what
// its first two frames (its Start, its first updates and physics steps) allocate besides. The copies stand
// far above the run, so nothing meets them, and are destroyed again after their frames.
void BM_CopyObstacle(benchmark::State& state) {
  Prefs::Install(nullptr);
  ModHud::forcedMode = 1;
  Scene scene(7);
  GameSceneHandles h = BuildGameScene(scene);
  LevelGenerator& level = *h.level;
  scene.Load();
  const Obstacle* kinds[] = {&level.saw, &level.dog, &level.spike, &level.fist, &level.tap, &level.spider};
  static constexpr const char* kNames[] = {"saw", "dog", "spike", "fist", "tap", "spider"};
  const Obstacle& kind = *kinds[state.range(0)];
  state.SetLabel(kNames[state.range(0)]);
  if (kind.obj.empty() || !kind.obj[0]) {
    state.SkipWithError("no template");
    return;
  }
  const GameObject& tmpl = kind.obj[0]->gameObject();
  int components = 0;
  const int objects = CountTree(tmpl, components);
  for (int i = 0; i < 120; ++i) scene.Tick(1.0f / 60);  // the first batches and every reused buffer
  long copyAllocs = 0, laterAllocs = 0, copies = 0, quietCopies = 0;
  std::vector<double> micros;
  micros.reserve(1 << 16);
  for (auto _ : state) {
    const Vec3 far = h.player->transform().position() + Vec3{0, 200, 0};
    long count;
    GameObject* copy;
    {
      test::AllocationCount counting;
      auto t0 = std::chrono::steady_clock::now();
      copy = &scene.Instantiate(tmpl, far);
      auto t1 = std::chrono::steady_clock::now();
      count = counting.count();
      micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    copyAllocs += count;
    ++copies;
    state.PauseTiming();
    // Only frames where nothing else of the game allocates (no batch of stairs, no point, no run end).
    const int scoreBefore = GameManager::instance->GetScore();
    const bool buildingBefore = level.building();
    {
      test::AllocationCount counting;
      scene.Tick(1.0f / 60);
      scene.Tick(1.0f / 60);
      count = counting.count();
    }
    if (!buildingBefore && !level.building() && GameManager::instance->GetScore() == scoreBefore &&
        !GameManager::instance->gameOver) {
      laterAllocs += count;
      ++quietCopies;
    }
    scene.Destroy(*copy);
    scene.Tick(1.0f / 60);
    if (GameManager::instance->gameOver) GameManager::instance->Restart();
    state.ResumeTiming();
  }
  std::sort(micros.begin(), micros.end());
  state.counters["objects"] = objects;
  state.counters["components"] = components;
  state.counters["copy_allocs"] = static_cast<double>(copyAllocs) / static_cast<double>(copies);
  state.counters["first_frames_allocs"] =
      quietCopies ? static_cast<double>(laterAllocs) / static_cast<double>(quietCopies) : -1;
  state.counters["copy_median_us"] = micros[micros.size() / 2];
}

void BM_HeadlessFrameWithBot(benchmark::State& state) { PlayFrames(state, 0); }
void BM_HardcoreFrameWithBot(benchmark::State& state) { PlayFrames(state, 1); }
BENCHMARK(BM_HeadlessFrameWithBot)->Iterations(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HardcoreFrameWithBot)->Iterations(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyObstacle)->DenseRange(0, 5)->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
