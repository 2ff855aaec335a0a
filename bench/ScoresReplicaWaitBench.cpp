// What waiting for a replica (WAIT) adds to an accepted run's store write, on a Redis Cluster of three
// masters and three replicas of its own on loopback: SubmitRun without the wait, and with one replica.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "PlayerToken.h"
#include "RedisClusterProcess.h"
#include "RedisStore.h"

namespace {

hm::RedisClusterProcess& Cluster() {
  static hm::RedisClusterProcess cluster;
  return cluster;
}

void SubmitRun(benchmark::State& state) {
  if (!Cluster().ok()) {
    state.SkipWithError(Cluster().error().c_str());
    return;
  }
  const int replicas = static_cast<int>(state.range(0));
  hm::RedisStore store(Cluster().address(), "bench" + std::to_string(replicas));
  if (!store.ok()) {
    state.SkipWithError(store.error().c_str());
    return;
  }
  store.SetReplicaWait(replicas, 1000);
  store.CreatePlayer("Ann", hm::PlayerToken::Hash("a"), "2026-12-01");
  // New run ids across the library's several calls of this function: a resent id would be answered
  // from its claim without the writes being timed.
  static int64_t n = 0;
  std::vector<double> us;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const hm::RunAnswer a = store.SubmitRun("Ann", "classic", "bench-run-" + std::to_string(n), n % 500, "2026-12-01", "d");
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    benchmark::DoNotOptimize(a);
    ++n;
  }
  // A write's tail is what a player waits on: its p50 and p99 beside the mean.
  std::sort(us.begin(), us.end());
  state.counters["p50_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}
BENCHMARK(SubmitRun)->Arg(0)->Arg(1)->ArgName("replicas")->Unit(benchmark::kMicrosecond)->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
