// One headless frame of a run the bot plays: the scene's frame (physics steps, the box, the staircase, the
// obstacles, the coins, the menu, the camera), which is what a phone runs, timed apart from the bot's
// decision before it, which no phone runs. Two runs side by side in one program, so their figures
// compare: a classic run, and a hardcore run at the obstacle density a run of 300 stairs reaches (the
// generator's chance at its cap from the first batch on). Reports the median and the 99th percentile frame,
// the bot's decision and the two together, the obstacles alive, and the heap allocations per frame beside
// the game's own: a batch of stairs (its routine, the staircase's rebuilt buffers at its end), the copies
// of new obstacles, a new point (the landing record grows) and the end of a run. A frame that allocates
// anywhere else is counted apart; it should never happen.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "Bot.h"
#include "flow/GameManager.h"
#include "flow/ModHud.h"
#include "level/LevelGenerator.h"
#include "platform/Prefs.h"
#include "platform/Scene.h"
#include "scene/GameScene.h"
#include "tests/CountingNew.h"

namespace {

using namespace hm;

void PlayFrames(benchmark::State& state, float mode) {
  Prefs::Install(nullptr);
  ModHud::forcedMode = mode;  // the mode selector loads it as the scene loads
  Scene scene(7);
  GameSceneHandles h = BuildGameScene(scene);
  LevelGenerator& level = *h.level;
  // Hardcore at its fullest: as dense as the obstacles get after about 15 batches (75 stairs) and stay.
  if (mode == 1) level.obstacleChance.min = level.obstacleChance.max;
  scene.Load();
  Bot bot(BotModel::FromTuning(1.0f / 60));
  GameManager& gm = *GameManager::instance;
  // Warm up: the first hops fill every reused buffer.
  for (int i = 0; i < 600; ++i) {
    scene.input().Override(bot.Decide());
    scene.Tick(1.0f / 60);
    if (gm.gameOver) gm.Restart();
  }
  std::vector<double> micros, tickMicros, botMicros;
  micros.reserve(1 << 20);
  tickMicros.reserve(1 << 20);
  botMicros.reserve(1 << 20);
  long allocations = 0, frames = 0, batches = 0, created = 0, strayFrames = 0, alive = 0, lastStairFrame = -10;
  bool wasBuilding = level.building();
  for (auto _ : state) {
    long count;
    const int createdBefore = level.obstaclesCreated();
    const int stairsBefore = level.stairsBuilt();
    const int scoreBefore = gm.GetScore();
    {
      test::AllocationCount counting;
      auto t0 = std::chrono::steady_clock::now();
      scene.input().Override(bot.Decide());
      auto tDecided = std::chrono::steady_clock::now();
      scene.Tick(1.0f / 60);
      auto t1 = std::chrono::steady_clock::now();
      count = counting.count();
      micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
      tickMicros.push_back(std::chrono::duration<double, std::micro>(t1 - tDecided).count());
      botMicros.push_back(std::chrono::duration<double, std::micro>(tDecided - t0).count());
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
  std::sort(micros.begin(), micros.end());
  std::sort(tickMicros.begin(), tickMicros.end());
  std::sort(botMicros.begin(), botMicros.end());
  const double n = static_cast<double>(frames);
  // The game's frame: the scene's, without the bot.
  state.counters["frame_median_us"] = tickMicros[tickMicros.size() / 2];
  state.counters["frame_p99_us"] = tickMicros[tickMicros.size() * 99 / 100];
  // The bot's decision (its hop simulations while it waits), and the two together.
  state.counters["bot_median_us"] = botMicros[botMicros.size() / 2];
  state.counters["with_bot_median_us"] = micros[micros.size() / 2];
  state.counters["with_bot_p99_us"] = micros[micros.size() * 99 / 100];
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
