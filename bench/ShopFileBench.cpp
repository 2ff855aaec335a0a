// Reading and writing a shop file of 10,000 boxes: time per operation, the file's size, and the peak heap
// the operation holds beyond what was live before it (counted by the operator new below).
// Targets: each at most 2 ms, peak at most twice the file's size.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>

#include "shop/ShopFile.h"

namespace {
std::atomic<size_t> g_live{0};
std::atomic<size_t> g_peak{0};

void* Allocate(size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  const size_t live = g_live += malloc_usable_size(p);
  size_t peak = g_peak.load();
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
  return p;
}
void Release(void* p) {
  if (!p) return;
  g_live -= malloc_usable_size(p);
  std::free(p);
}
}  // namespace

void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }

namespace {

constexpr int kBoxes = 10000;

hm::ShopList MakeList() {
  std::mt19937 rng(7);
  hm::ShopList list;
  for (int i = 0; i < kBoxes; ++i) {
    hm::Box b;
    b.unlocked = true;
    b.painted = i % 3 != 0;
    b.selected = i == 1234;
    for (float& f : b.colorValue) f = float(rng() % 1000) / 999.0f;
    list.Add(b);
  }
  return list;
}

/// Heap bytes `op` holds at its worst beyond what was live when it started.
template <class Op>
size_t PeakOf(Op op) {
  const size_t base = g_live.load();
  g_peak = base;
  op();
  return g_peak.load() - base;
}

void Report(benchmark::State& state, size_t fileBytes, size_t peak) {
  state.counters["file_bytes"] = double(fileBytes);
  state.counters["peak_heap_bytes"] = double(peak);
  state.counters["peak_per_file_byte"] = double(peak) / double(fileBytes);
}

void BM_ShopFileRead(benchmark::State& state) {
  const std::vector<unsigned char> bytes = hm::ShopFile::Encode(MakeList());
  for (auto _ : state) {
    hm::ShopDecodeResult r = hm::ShopFile::Decode(bytes);
    if (!r.ok || r.list.boxes.size() != kBoxes) state.SkipWithError(r.reason.c_str());
    benchmark::DoNotOptimize(r);
  }
  Report(state, bytes.size(), PeakOf([&] { benchmark::DoNotOptimize(hm::ShopFile::Decode(bytes)); }));
}
BENCHMARK(BM_ShopFileRead)->Unit(benchmark::kMicrosecond);

void BM_ShopFileWrite(benchmark::State& state) {
  const hm::ShopList list = MakeList();
  size_t size = 0;
  for (auto _ : state) {
    std::vector<unsigned char> bytes = hm::ShopFile::Encode(list);
    size = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  Report(state, size, PeakOf([&] { benchmark::DoNotOptimize(hm::ShopFile::Encode(list)); }));
}
BENCHMARK(BM_ShopFileWrite)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
