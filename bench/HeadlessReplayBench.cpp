// A whole recorded run replayed as the score server's verifier replays it (a fresh scene, every tick, no
// drawing, no sound), beside its target: a classic run of about 300 stairs, and a hardcore bot run. Reports
// the microseconds a frame against the target of 1.6, and verified runs a second on this core against
// the target of 60 (a 300-stair run at 1.6 µs a frame). The runs are found, not named: the first bot runs
// from seed 1 on that end between 250 and 400 stairs (classic) and the longest of the first hardcore
// seeds, so the figures follow the game as it changes.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "HeadlessRun.h"
#include "platform/InputScript.h"
#include "platform/Prefs.h"

namespace {

using namespace hm;

struct Recording {
  InputScript script;
  RunResult played;
};

Recording Record(float mode) {
  Prefs::Install(nullptr);
  Recording best;
  for (uint64_t seed = 1; seed < 200; ++seed) {
    InputScript s;
    RunResult r = BotRun(seed, mode, 1.0f / 60, 36000, &s);
    if (mode == 0 && (r.score < 250 || r.score > 400)) continue;
    if (mode == 0 || r.frames > best.played.frames) {
      best.script = std::move(s);
      best.played = r;
    }
    if (mode == 0 || seed >= 8) break;
  }
  return best;
}

void Replay(benchmark::State& state, float mode) {
  static const Recording recorded[2] = {Record(0), Record(1)};
  const Recording& rec = recorded[mode == 1 ? 1 : 0];
  if (rec.played.frames == 0) {
    state.SkipWithError("no run to replay");
    return;
  }
  Prefs::Install(nullptr);
  ReplayRun(rec.script);  // untimed, as a long-lived verifier has replayed before
  RunResult last;
  for (auto _ : state) last = ReplayRun(rec.script);
  if (last.score != rec.played.score || last.stateHash != rec.played.stateHash) {
    state.SkipWithError("the replay did not end as the run did");
    return;
  }
  state.counters["stairs"] = rec.played.score;
  state.counters["frames"] = rec.played.frames;
  state.counters["us_per_frame"] = benchmark::Counter(static_cast<double>(rec.played.frames) * 1e-6,
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
  state.counters["target_us_per_frame"] = 1.6;
  state.counters["runs_per_s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
  // Runs a second scaled to a run of 300 stairs at this run's frames a stair.
  state.counters["runs300_per_s"] = benchmark::Counter(
      static_cast<double>(rec.played.score) / 300.0, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["target_runs300_per_s"] = 60;
}

void BM_ReplayClassic(benchmark::State& state) { Replay(state, 0); }
void BM_ReplayHardcore(benchmark::State& state) { Replay(state, 1); }
BENCHMARK(BM_ReplayClassic)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ReplayHardcore)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
