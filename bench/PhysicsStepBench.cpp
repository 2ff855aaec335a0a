// One physics step of a scene like the game's: a 200-stair edge staircase, the box (kinematic, moved by
// position every step as its cast-and-move body does), 30 dynamic obstacles that never sleep, and 30
// coins as kinematic triggers. The layer's step (mirroring transforms, the engine step, writing motion
// back, collecting and delivering contacts) is measured beside the bare Box2D step of the same world;
// the program prints their ratio and the allocations per step after warm-up.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CircleCollider.h"
#include "platform/physics/EdgeCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "tests/CountingNew.h"

namespace hm {
namespace {

constexpr float kStep = 0.02f;

// Counts reports as the game's handlers would receive them.
class Listener : public Behaviour<Listener> {
 public:
  int reports = 0;
  void OnCollisionEnter(const Collision& c) override { reports += c.contactCount(); }
  void OnCollisionStay(const Collision& c) override { reports += c.contactCount(); }
  void OnCollisionExit(const Collision&) override { ++reports; }
  void OnTriggerEnter(Collider&) override { ++reports; }
  void OnTriggerStay(Collider&) override { ++reports; }
  void OnTriggerExit(Collider&) override { ++reports; }
};

struct GameLikeWorld {
  Scene scene;
  PhysicsWorld world{scene, {0, -9.81f}};
  Rigidbody* box = nullptr;
  int frame = 0;

  GameLikeWorld() {
    scene.clock().fixedDeltaTime = kStep;
    std::vector<Vec2> pts{{-6, 0}, {0, 0}};
    for (int i = 0; i < 200; ++i) {
      Vec2 p = pts.back();
      float rise = (i % 7 == 3) ? -0.5f : 0.5f;  // the staircase turns down now and then
      pts.push_back(p + Vec2{0, rise});
      pts.push_back(p + Vec2{1.5f, rise});
    }
    GameObject& stairs = scene.CreateObject("stairs");
    stairs.AddComponent<EdgeCollider>().SetPoints(pts);
    stairs.AddComponent<Listener>();

    GameObject& player = scene.CreateObject("player");
    player.transform().SetPosition({-3, 0.51f, 0});
    box = &player.AddComponent<Rigidbody>(BodyType::Kinematic);
    player.AddComponent<BoxCollider>().size = {0.8f, 0.8f};
    player.AddComponent<Listener>();

    for (int i = 0; i < 30; ++i) {
      Vec2 tread = pts[3 + 2 * static_cast<size_t>(i) * 2];
      GameObject& o = scene.CreateObject("obstacle");
      o.transform().SetPosition({tread.x + 0.7f, tread.y + 0.6f, 0});
      Rigidbody& rb = o.AddComponent<Rigidbody>(BodyType::Dynamic);
      rb.sleepingAllowed = false;  // dogs hop, saws run: the obstacles keep the solver busy
      if (i % 2)
        o.AddComponent<BoxCollider>().size = {0.5f, 0.5f};
      else
        o.AddComponent<CircleCollider>().radius = 0.3f;
      o.AddComponent<Listener>();

      Vec2 coinTread = pts[5 + 2 * static_cast<size_t>(i) * 2];
      GameObject& coin = scene.CreateObject("coin");
      coin.transform().SetPosition({coinTread.x + 0.75f, coinTread.y + 0.4f, 0});
      coin.AddComponent<Rigidbody>(BodyType::Kinematic);
      BoxCollider& cc = coin.AddComponent<BoxCollider>();
      cc.size = {0.3f, 0.3f};
      cc.SetTrigger(true);
      coin.AddComponent<Listener>();
    }
    scene.Load();
  }

  // The box walks back and forth along the flat start, touching the floor all the time, as the
  // cast-and-move body leaves it.
  void MoveBox() {
    ++frame;
    float x = -5 + static_cast<float>(frame % 200) * 0.02f;
    box->SetPosition({x, 0.51f});
  }
};

std::map<std::string, double> g_nanosPerStep;

template <bool kLayer>
void StepBench(benchmark::State& state) {
  auto w = std::make_unique<GameLikeWorld>();
  for (int i = 0; i < 200; ++i) {  // warm-up: pools, contact buffers and the broad phase settle
    w->MoveBox();
    w->world.FixedStep(kStep);
  }
  test::AllocationCount count;
  for (auto _ : state) {
    w->MoveBox();
    if (kLayer)
      w->world.FixedStep(kStep);
    else
      w->world.StepEngineOnly(kStep);
  }
  state.counters["allocs/step"] =
      benchmark::Counter(static_cast<double>(count.count()) / static_cast<double>(state.iterations()));
}

void BM_LayerStep(benchmark::State& state) { StepBench<true>(state); }
void BM_BareBox2DStep(benchmark::State& state) { StepBench<false>(state); }
BENCHMARK(BM_BareBox2DStep)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_LayerStep)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // The medians of the repetitions: steadier than any single run.
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
        g_nanosPerStep[r.run_name.function_name] = r.GetAdjustedRealTime();
  }
};

}  // namespace
}  // namespace hm

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  hm::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = hm::g_nanosPerStep;
  if (t.count("BM_LayerStep") && t.count("BM_BareBox2DStep") && t["BM_BareBox2DStep"] > 0)
    std::printf("layer step / bare Box2D step (medians): %.3f (target <= 1.10)\n",
                t["BM_LayerStep"] / t["BM_BareBox2DStep"]);
  benchmark::Shutdown();
  return 0;
}
