// The game without a window: builds the scene, runs it at a fixed frame time with a seed, and prints
// JSON. With --bot the bot plays runs and one line per run says how it went; --record and --replay write
// and play back the per-frame input of a run. Tests, bots and benchmarks drive the game through it.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Bot.h"
#include "HeadlessOptions.h"
#include "HeadlessRun.h"
#include "apps/AppSetup.h"
#include "platform/InputScript.h"
#include "platform/Log.h"
#include "platform/services/ScriptedAds.h"

int main(int argc, char** argv) {
  using namespace hm;
  HeadlessOptions opt = ParseHeadlessOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (opt.help) {
    std::fputs(HeadlessUsage().c_str(), stdout);
    return 0;
  }
  if (!opt.error.empty()) {
    std::fprintf(stderr, "hollowmere-headless: %s\nRun with --help for every option.\n", opt.error.c_str());
    return 2;
  }

  Log::SetEcho(true);
  g_trace = opt.trace;
  g_wavPath = opt.wav;
  // Headless runs leave the player's saves alone unless a folder is named, and each starts from a fresh
  // folder of its own, so what a run does depends only on its seed and input, not on the runs before it.
  const AppData::Use use = AppData::Use::Scratch;

  // The ad service each run gets, named as a recording names it.
  std::string ads = opt.ads;
  if (!opt.adResults.empty()) ads = "results " + ScriptedAds::Letters(*ScriptedAds::ParseList(opt.adResults));

  int status = 0;
  if (!opt.replay.empty()) {
    AppData data(opt.dataDir, use);
    AppServices services(opt.refuseSignIn, false);
    InputScript script;
    std::string error;
    if (!InputScript::Load(opt.replay, script, error)) {
      std::fprintf(stderr, "hollowmere-headless: %s\n", error.c_str());
      status = 1;
    } else {
      RunResult r = ReplayRun(script);
      std::printf("%s\n", ToJson(r).c_str());
      if (!r.error.empty()) {
        std::fprintf(stderr, "hollowmere-headless: %s\n", r.error.c_str());
        status = 1;
      }
    }
  } else if (opt.bot && opt.session) {
    const int maxFrames = opt.framesGiven ? opt.frames : 36000;
    std::vector<SessionRun> runs;
    {
      AppData data(opt.dataDir, use);
      runs = BotSession(opt.seed, opt.mode, opt.frameSeconds, opt.runs, maxFrames * opt.runs, opt.ads);
    }
    for (const SessionRun& run : runs) {
      // As a server would: the text, parsed, on a fresh scene with a fresh folder.
      AppData data(opt.dataDir, use);
      InputScript sent;
      std::string error;
      const bool parsed = InputScript::Parse(run.script.Serialize(), sent, error);
      const RunResult again = parsed ? ReplayRun(sent) : RunResult{};
      const bool verified = parsed && again.score == run.result.score && again.frames == run.result.frames &&
                            again.stateHash == run.result.stateHash;
      std::string line = ToJson(run.result);
      line.insert(line.size() - 1, std::string(",\"restarted\":") + (run.script.start ? "true" : "false") +
                                       ",\"verified\":" + (verified ? "true" : "false"));
      std::printf("%s\n", line.c_str());
      if (!verified) {
        status = 3;
        std::fprintf(stderr, "hollowmere-headless: run %llu replayed to %s\n",
                     static_cast<unsigned long long>(run.result.seed), parsed ? ToJson(again).c_str() : error.c_str());
      }
    }
    if (static_cast<int>(runs.size()) < opt.runs) {
      std::fprintf(stderr, "hollowmere-headless: the session ended after %zu of %d runs (frame limit)\n", runs.size(),
                   opt.runs);
      status = 3;
    }
  } else if (opt.bot) {
    const int maxFrames = opt.framesGiven ? opt.frames : 36000;
    for (int i = 0; i < opt.runs; ++i) {
      AppData data(opt.dataDir, use);
      AppServices services(opt.refuseSignIn, false);
      InputScript recording;
      RunResult r = BotRun(opt.seed + static_cast<uint64_t>(i), opt.mode, opt.frameSeconds, maxFrames,
                           opt.record.empty() ? nullptr : &recording, ads);
      std::printf("%s\n", ToJson(r).c_str());
      std::fflush(stdout);
      if (!r.error.empty()) {
        std::fprintf(stderr, "hollowmere-headless: %s\n", r.error.c_str());
        status = 1;
      }
      std::string error;
      if (!opt.record.empty() && !recording.Save(opt.record, &error)) {
        std::fprintf(stderr, "hollowmere-headless: %s\n", error.c_str());
        status = 1;
      }
    }
  } else {
    AppData data(opt.dataDir, use);
    AppServices services(opt.refuseSignIn, false);
    auto wallStart = std::chrono::steady_clock::now();  // for the report only; the game never reads it
    RunResult r = IdleRun(opt.seed, opt.mode, opt.frameSeconds, opt.frames, ads);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    std::printf("{\"frames\":%d,\"seed\":%llu,\"simulated_seconds\":%.4f,\"wall_seconds\":%.4f}\n", r.frames,
                static_cast<unsigned long long>(opt.seed), r.frames * static_cast<double>(opt.frameSeconds), wall);
  }
  return status;
}
