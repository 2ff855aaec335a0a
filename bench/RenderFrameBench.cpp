// A busy frame: 500 sprites, 20 text labels and one 400-point polyline. Measures our frame building alone
// (FrameBuilder), and the CPU time of the submitting thread to build and submit the frame to GL ES 2
// (offscreen, Mesa's software driver), the draw calls, and C++ heap allocations per frame after warm-up.
// Targets: at most 10 draw calls, at most 0.5 ms median CPU to build and submit, no allocation per frame.
// CPU time rather than wall time: the software driver rasterises each frame on its own threads, the work a
// phone's GPU does, and the next frame waits for that to finish; the wait shows in wall_us.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <time.h>
#include <vector>

#include "fx/GameArt.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/gl/FontBaker.h"
#include "platform/gl/GLRenderer.h"
#include "platform/gl/GLWindow.h"
#include "platform/render/Camera.h"
#include "platform/render/FrameBuilder.h"
#include "platform/render/PolylineRenderer.h"
#include "platform/render/RenderRegistry.h"
#include "platform/render/Screen.h"
#include "platform/render/SpriteAtlas.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Font.h"
#include "platform/ui/UICanvas.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UIText.h"

// ---- Counting C++ heap allocations (the program's own; the GL driver allocates with malloc) ----
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static std::atomic<long> g_allocations{0};
void* operator new(std::size_t n) {
  ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {
using namespace hm;

struct Fixture {
  GLWindow window;
  Font font;
  GLRenderer renderer;
  std::unique_ptr<Scene> scene;
  std::string error;
  bool ok = false;

  Fixture() {
    WindowOptions o;
    o.offscreen = true;
    o.resizable = false;
    if (!window.Open(o, &error)) return;
    if (!BakeFont(DefaultFontPath(), 64, font)) {
      error = "no font";
      return;
    }
    Font::Install(&font);
    if (!renderer.Init(&font, &error)) return;
    int w = 0, h = 0;
    window.DrawableSize(w, h);
    Screen::SetSize(w, h);
    scene = std::make_unique<Scene>();
    Scene& s = *scene;
    s.CreateObject("Camera").AddComponent<Camera>().orthographicSize = 5;
    for (int i = 0; i < 500; ++i) {
      GameObject& o = s.CreateObject("Sprite");
      o.transform().SetPosition({-2.5f + 0.01f * i, -4.5f + 0.018f * i, 0});
      o.transform().SetLocalScale({0.3f, 0.3f, 1});
      SpriteRenderer& r = o.AddComponent<SpriteRenderer>();
      r.sprite = i % 2 ? &GameArt::BoxBody() : &GameArt::Coin();
      r.sortingOrder = i % 5;
    }
    GameObject& lineObject = s.CreateObject("Line");
    PolylineRenderer& line = lineObject.AddComponent<PolylineRenderer>();
    std::vector<Vec3> pts;
    for (int i = 0; i < 400; ++i) pts.push_back({-3 + 0.015f * i, (i % 2 ? 0.1f : 0.0f) + 0.01f * i, 0});
    line.SetPositions(pts);
    GameObject& canvas = s.CreateObject("Canvas");
    canvas.AddComponent<UICanvas>();
    for (int i = 0; i < 20; ++i) {
      GameObject& t = s.CreateObject("Label", &canvas);
      UIRect& r = t.AddComponent<UIRect>();
      r.sizeDelta = {300, 60};
      r.SetAnchoredPosition({0, -600.0f + 60 * i});
      UIText& text = t.AddComponent<UIText>();
      text.text = " SCORE:\n" + std::to_string(100 + i);
      text.fontSize = 24;
    }
    s.Load();
    ok = true;
  }
  ~Fixture() { Font::Install(nullptr); }
};

double ThreadCPUSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

Fixture& Get() {
  static Fixture* f = new Fixture;  // kept to the end: the GL context must outlive every benchmark
  return *f;
}

void BM_BuildFrame(benchmark::State& state) {
  Fixture& f = Get();
  if (!f.ok) {
    state.SkipWithError(("no offscreen GL: " + f.error).c_str());
    return;
  }
  // With an atlas, as the GL backend builds it: sprites as quads.
  SpriteAtlas atlas;
  FrameBuilder builder;
  builder.atlas = &atlas;
  DrawList list;
  for (int i = 0; i < 3; ++i) builder.Build(RenderRegistry::Get(), Screen::width(), Screen::height(), list);
  long before = g_allocations.load();
  for (auto _ : state) {
    builder.Build(RenderRegistry::Get(), Screen::width(), Screen::height(), list);
    benchmark::DoNotOptimize(list.vertices.data());
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
  state.counters["draw_calls"] = list.DrawCallCount();
  state.counters["vertices"] = static_cast<double>(list.vertices.size());
}
BENCHMARK(BM_BuildFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_BuildAndSubmitFrame(benchmark::State& state) {
  Fixture& f = Get();
  if (!f.ok) {
    state.SkipWithError(("no offscreen GL: " + f.error).c_str());
    return;
  }
  for (int i = 0; i < 3; ++i) {
    f.renderer.Render();
    f.window.Swap();
  }
  long allocs = 0;
  double wall = 0;
  for (auto _ : state) {
    long before = g_allocations.load();
    double c0 = ThreadCPUSeconds();
    auto t0 = std::chrono::steady_clock::now();
    f.renderer.Render();
    auto t1 = std::chrono::steady_clock::now();
    double c1 = ThreadCPUSeconds();
    allocs += g_allocations.load() - before;
    wall += std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(c1 - c0);
    f.window.Swap();  // ends the frame: the driver's threads rasterise it from here
  }
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
  state.counters["draw_calls"] = f.renderer.drawCalls();
  state.counters["wall_us"] = 1e6 * wall / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BuildAndSubmitFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
