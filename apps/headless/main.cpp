// The game without a window: builds the scene, draws it at a fixed frame time with a seed, and prints
// JSON. With --bot the bot plays runs and one line per run says how it went; --record and --replay write
// and play back the per-frame input of a run. Tests, bots and benchmarks drive the game through it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Bot.h"
#include "HeadlessOptions.h"
#include "HeadlessRun.h"
#include "apps/AppSetup.h"
#include "flow/GameManager.h"
#include "flow/RunRecorder.h"
#include "platform/Clock.h"
#include "platform/FileIO.h"
#include "platform/InputScript.h"
#include "platform/Log.h"
#include "platform/services/RunSeeds.h"
#include "platform/services/ScriptedAds.h"
#include "platform/services/ServiceCalls.h"
#include "platform/services/online/OnlineGamesClient.h"

namespace {

using namespace hm;

// With --scores-server: the desktop's online games service, for every run of this process. The game's
// menu reports each run as it ends, and the report takes the recording once the run's last frame is in.
// A run whose report never came before the app moved on (it ended into the share offer, or the session
// stopped at its end) is reported then; a report sent twice is sent once.
class Reporter {
 public:
  explicit Reporter(OnlineConfig config) : client_(std::move(config)) {
    client_.recordedRun = [this] {
      std::string text = recorded_ ? recorded_() : std::string();
      if (!text.empty()) taken_ = true;
      return text;
    };
    client_.awaitsRecording = true;
    GamesClient::Install(&client_);
    RunSeeds::Install(&client_);
    client_.Activate();
    // The first try at the queue and the tickets, before any run: a bot plays faster than a request is
    // answered, and a run begun without a ticket is never sent.
    client_.Drain(30000);
    ServiceCalls::RunPending();
  }
  ~Reporter() {
    RunSeeds::Install(nullptr);
    GamesClient::Install(nullptr);
  }
  Reporter(const Reporter&) = delete;
  Reporter& operator=(const Reporter&) = delete;

  /// Where the text of the run that just ended comes from ("" while a run is under way).
  void ReadFrom(std::function<std::string()> recorded) { recorded_ = std::move(recorded); }
  /// A run has ended with `score`: a report the menu made already goes out now with `text`.
  void Ended(std::string text, int64_t score) {
    last_ = std::move(text);
    lastScore_ = score;
    taken_ = false;
    if (client_.pendingReport) client_.RunRecorded();
  }
  /// No more frames of the last run: its report goes out if the menu never made it.
  void Close() {
    if (!taken_ && !last_.empty()) {
      recorded_ = [text = last_] { return text; };
      client_.ReportScore(lastScore_, {}, nullptr);
    }
    recorded_ = nullptr;
    taken_ = true;
    // What is under way is done before the next scene opens the folder: a fresh one clears the
    // temporary files it finds there, which would be this client's saves half made.
    client_.Drain(60000);
  }
  /// No more runs to report: the scenes that follow (a session's replays) report to nobody.
  void Stop() {
    Close();
    RunSeeds::Install(nullptr);
    GamesClient::Install(nullptr);
  }
  /// The seed of a run about to start in `mode`: a held ticket's, else `own` (the run then stays here).
  uint64_t SeedFor(float mode, uint64_t own) { return client_.TakeSeed(mode).value_or(own); }
  /// Sends what is still to send (for at most `ms`); the runs that wait in the queue.
  size_t Finish(int ms) {
    client_.Drain(ms);
    ServiceCalls::RunPending();  // the client's log lines
    return client_.queued();
  }

 private:
  OnlineGamesClient client_;
  std::function<std::string()> recorded_;
  std::string last_;
  int64_t lastScore_ = 0;
  bool taken_ = true;
};

}  // namespace

int main(int argc, char** argv) {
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
  // What cannot be used is refused before a run is spent on it, or anything is written anywhere.
  std::string unusable = CheckDataFolder(opt.dataDir, use);
  for (const std::string* out : {&opt.record, &opt.wav})
    if (unusable.empty() && !out->empty()) unusable = CheckWritableFile(*out);
  if (!unusable.empty()) {
    std::fprintf(stderr, "hollowmere-headless: %s\n", unusable.c_str());
    return 1;
  }

  // The ad service each run gets, named as a recording names it.
  std::string ads = opt.ads;
  if (!opt.adResults.empty()) ads = "results " + ScriptedAds::Letters(*ScriptedAds::ParseList(opt.adResults));

  // The online service keeps the player's token and the runs not sent yet in a folder named on purpose:
  // a scratch folder goes when the app ends, and the player's own belongs to someone playing.
  std::unique_ptr<Reporter> reporter;
  std::string scoresFolder;
  if (!opt.scoresServer.empty()) {
    scoresFolder = AppData::ChooseFolder(opt.dataDir, use, [](const char* n) -> const char* { return std::getenv(n); });
    if (scoresFolder.empty() || !FileIO::MakeDirs(scoresFolder)) {
      std::fprintf(stderr, "hollowmere-headless: --scores-server keeps the player's token and unsent runs in a data "
                           "folder: name one with --data-dir or $HOLLOWMERE_DATA_DIR\n");
      return 2;
    }
    OnlineConfig config;
    config.server = opt.scoresServer;
    config.playerName = opt.playerName;
    config.dataDir = scoresFolder;
    reporter = std::make_unique<Reporter>(std::move(config));
  }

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
      std::function<void(const RunRecorder&)> afterFrame;
      if (reporter) {
        const RunRecorder* recorder = nullptr;
        afterFrame = [&reporter, recorder](const RunRecorder& r) mutable {
          if (!recorder) {
            recorder = &r;
            reporter->ReadFrom([&r] { return r.ended() ? r.script().Serialize() : std::string(); });
          }
          if (r.justEnded())
            reporter->Ended(r.script().Serialize(), GameManager::instance ? GameManager::instance->GetScore() : 0);
        };
      }
      runs = BotSession(reporter ? reporter->SeedFor(opt.mode, opt.seed) : opt.seed, opt.mode, opt.frameSeconds, opt.runs, maxFrames * opt.runs, opt.ads, {}, afterFrame);
      if (reporter) reporter->Stop();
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
    const size_t ended = static_cast<size_t>(std::count_if(
        runs.begin(), runs.end(), [](const SessionRun& run) { return run.result.ended != "timeout"; }));
    if (static_cast<int>(ended) < opt.runs) {
      std::fprintf(stderr, "hollowmere-headless: the session ended after %zu of %d runs (frame limit)\n", ended,
                   opt.runs);
      status = 3;
    }
  } else if (opt.bot) {
    const int maxFrames = opt.framesGiven ? opt.frames : 36000;
    for (int i = 0; i < opt.runs; ++i) {
      AppData data(opt.dataDir, use);
      std::optional<AppServices> services;  // the local games service, unless the runs go to a server
      if (!reporter) services.emplace(opt.refuseSignIn, false);
      InputScript recording;
      bool ended = false;
      if (reporter) reporter->ReadFrom([&] { return ended ? recording.Serialize() : std::string(); });
      const uint64_t own = opt.seed + static_cast<uint64_t>(i);
      RunResult r = BotRun(reporter ? reporter->SeedFor(opt.mode, own) : own, opt.mode, opt.frameSeconds, maxFrames,
                           opt.record.empty() && !reporter ? nullptr : &recording, ads);
      ended = true;
      if (reporter) {
        if (r.ended != "timeout") reporter->Ended(recording.Serialize(), r.score);  // one cut off never ended
        reporter->Close();
      }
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
                static_cast<unsigned long long>(opt.seed), r.frames * static_cast<double>(Clock::kTickSeconds), wall);
  }
  if (reporter) {
    // Each run takes the server a replay; a run it has not answered stays queued for the next start.
    const size_t waiting = reporter->Finish(60000);
    reporter.reset();
    if (waiting > 0) {
      std::fprintf(stderr, "hollowmere-headless: %zu run%s wait%s in %s/%s for the score server\n", waiting,
                   waiting == 1 ? "" : "s", waiting == 1 ? "s" : "", scoresFolder.c_str(), ScoresClient::kQueueFile);
      if (status == 0) status = 4;
    }
  }
  return StatusAfterSaves(status, "hollowmere-headless");
}
