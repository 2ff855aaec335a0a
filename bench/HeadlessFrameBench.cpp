// One headless frame of a classic run with the bot playing: the bot's decision and the scene's frame
// (physics steps, the box, the staircase, the camera). Reports the median and the 99th percentile frame,
// and the heap allocations per frame beside the stairs' own (one routine frame per batch of stairs).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "Bot.h"
#include "flow/GameManager.h"
#include "level/LevelGenerator.h"
#include "platform/Prefs.h"
#include "platform/Scene.h"
#include "scene/GameScene.h"
#include "tests/CountingNew.h"

namespace {

using namespace hm;

void BM_HeadlessFrameWithBot(benchmark::State& state) {
  Prefs::Install(nullptr);
  GameManager::gameMode = 0;
  Scene scene(7);
  BuildGameScene(scene);
  scene.Load();
  Bot bot(BotModel::FromTuning(1.0f / 60));
  GameManager& gm = *GameManager::instance;
  // Warm up: the first hops fill every reused buffer.
  for (int i = 0; i < 600; ++i) {
    scene.input().Override(bot.Decide());
    scene.Tick(1.0f / 60);
  }
  std::vector<double> micros;
  micros.reserve(1 << 20);
  long allocations = 0, frames = 0, batches = 0;
  bool wasBuilding = LevelGenerator::instance->building();
  for (auto _ : state) {
    long before;
    {
      test::AllocationCount count;
      auto t0 = std::chrono::steady_clock::now();
      scene.input().Override(bot.Decide());
      scene.Tick(1.0f / 60);
      auto t1 = std::chrono::steady_clock::now();
      before = count.count();
      micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    allocations += before;
    ++frames;
    const bool building = LevelGenerator::instance->building();
    batches += building && !wasBuilding;
    wasBuilding = building;
    if (gm.gameOver) {
      state.PauseTiming();
      gm.Restart();
      state.ResumeTiming();
    }
  }
  std::sort(micros.begin(), micros.end());
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[micros.size() * 99 / 100];
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
  state.counters["batches_per_frame"] = static_cast<double>(batches) / static_cast<double>(frames);
  state.counters["score"] = gm.GetScore();
}
BENCHMARK(BM_HeadlessFrameWithBot)->Iterations(20000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
