// The game without a window: builds the scene, runs it at a fixed frame time with a seed, and prints a
// one-line JSON summary. Tests, bots and benchmarks drive the game through it.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "HeadlessOptions.h"
#include "apps/AppSetup.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "scene/GameScene.h"

int main(int argc, char** argv) {
  using namespace hm;
  HeadlessOptions opt = ParseHeadlessOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (opt.help) {
    std::fputs(HeadlessUsage(), stdout);
    return 0;
  }
  if (!opt.error.empty()) {
    std::fprintf(stderr, "hollowmere-headless: %s\n%s", opt.error.c_str(), HeadlessUsage());
    return 2;
  }

  Log::SetEcho(true);
  AppData data(opt.dataDir);

  double simulated = 0;
  auto wallStart = std::chrono::steady_clock::now();  // for the report only; the game never reads it
  {
    Scene scene(opt.seed);
    BuildGameScene(scene);
    scene.Load();
    for (int i = 0; i < opt.frames; ++i) scene.Tick(opt.frameSeconds);
    simulated = scene.clock().unscaledTime;
  }
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

  std::printf("{\"frames\":%d,\"seed\":%llu,\"simulated_seconds\":%.4f,\"wall_seconds\":%.4f}\n", opt.frames,
              static_cast<unsigned long long>(opt.seed), simulated, wall);
  return 0;
}
