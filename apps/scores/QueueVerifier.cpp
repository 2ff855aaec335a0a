#include "QueueVerifier.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "DayStaircase.h"
#include "PlayerToken.h"
#include "ScoreServer.h"
#include "scene/ServiceScene.h"
#include "platform/InputScript.h"

namespace hm {
namespace {

using nlohmann::json;

QueueVerdict Refused(const std::string& reason, const std::string& detail = "") {
  json body{{"accepted", false}, {"reason", reason}};
  if (!detail.empty()) body["detail"] = detail;
  return QueueVerdict{422, body.dump(), 0};
}

}  // namespace

QueueVerifier::QueueVerifier(StreamQueue& queue, RunVerifier& verifier, ScoreStore& store, Settings settings)
    : queue_(queue), verifier_(verifier), store_(store), settings_(std::move(settings)) {
  if (!settings_.today) settings_.today = &ScoreServer::UtcToday;
  if (Metrics* m = settings_.metrics) {
    m->DeclareCounter("hm_scores_verdicts_total", "Runs decided here, by verdict (accepted, refused, parked) and reason");
    m->DeclareCounter("hm_scores_retries_total", "Tries at a run that failed by the server's fault, left to be taken over");
    m->DeclareHistogram("hm_scores_replay_seconds", "Time a worker took to replay one run",
                        {0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10, 30});
  }
}

QueueVerifier::~QueueVerifier() { Stop(); }

void QueueVerifier::Start() {
  for (int i = 0; i < std::max(1, settings_.threads); ++i)
    threads_.emplace_back([this] {
      while (!stopping_) {
        try {
          Step();
        } catch (const StoreError& e) {
          // Redis out of reach: nothing was acknowledged, so nothing is lost; try again shortly.
          std::fprintf(stderr, "hollowmere-scores: verifier: %s\n", e.what());
          std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
      }
    });
}

void QueueVerifier::Stop() {
  stopping_ = true;
  for (auto& t : threads_)
    if (t.joinable()) t.join();
  threads_.clear();
}

QueueVerifier::Result QueueVerifier::Step() {
  std::optional<StreamRun> run = queue_.Next();
  if (!run) return Result::None;
  if (run->deliveries > queue_.settings().maxTries) {
    std::fprintf(stderr, "hollowmere-scores: run %s of %s parked after %lld tries\n", run->runId.c_str(), run->name.c_str(),
                 static_cast<long long>(run->deliveries - 1));
    queue_.Park(*run, "failed on every one of " + std::to_string(run->deliveries - 1) + " tries");
    if (settings_.metrics) settings_.metrics->Count("hm_scores_verdicts_total", {{"verdict", "parked"}, {"reason", "every try failed"}});
    return Result::Parked;
  }
  std::optional<VerifyOutcome> outcome = verifier_.Verify(run->replay);
  if (settings_.metrics && outcome && outcome->replaySeconds > 0)
    settings_.metrics->Observe("hm_scores_replay_seconds", {}, outcome->replaySeconds);
  if (!outcome || outcome->kind == VerifyOutcome::Kind::Failed || outcome->kind == VerifyOutcome::Kind::Stopped) {
    // Undecided by the server's fault: left to be taken over after the idle time, counted as a try.
    queue_.NoteFailure(*run, !outcome ? "busy" : outcome->kind == VerifyOutcome::Kind::Stopped ? "stopped" : outcome->why);
    if (settings_.metrics) settings_.metrics->Count("hm_scores_retries_total");
    return Result::Retry;
  }
  std::string refusal;
  QueueVerdict verdict = Decide(*run, *outcome, refusal);
  // Decided runs cost their sender what the worker used: the front settles its budgets with it.
  verdict.cpuSeconds = outcome->cpuSeconds;
  // The first verdict recorded stands; a run decided twice counts its refusal once.
  const bool first = queue_.Record(*run, verdict);
  if (first && !refusal.empty()) store_.CountRefusal(refusal);
  queue_.Done(*run);
  if (settings_.metrics)
    settings_.metrics->Count("hm_scores_verdicts_total", {{"verdict", verdict.status == 200 ? "accepted" : "refused"},
                                                          {"reason", verdict.status == 200 ? (first ? "new" : "decided before") : refusal}});
  return Result::Decided;
}

QueueVerdict QueueVerifier::Decide(const StreamRun& run, const VerifyOutcome& outcome, std::string& refusal) {
  auto refuse = [&](const std::string& reason, const std::string& detail = "") {
    refusal = reason;
    return Refused(reason, detail);
  };
  switch (outcome.kind) {
    case VerifyOutcome::Kind::BadReplay: return refuse("replay unreadable", outcome.why);
    case VerifyOutcome::Kind::TooLong: return refuse("over the time budget");
    default: break;
  }
  InputScript script;
  std::string why;
  if (!InputScript::Parse(run.replay, script, why)) return refuse("replay unreadable", why);
  if (!outcome.finished) return refuse("unfinished");
  if (static_cast<uint64_t>(outcome.frames) != script.FrameCount()) return refuse("input after the end");
  if (outcome.score != run.claimed) return refuse("score differs");
  // The front checked the ticket before it queued the run; a run on none never came from one.
  if (run.ticketId.empty()) return refuse("no ticket");
  // Recorded by its run id, its ticket marked used by it in the same step: a run verified twice (its
  // first verifier died before acknowledging it) is answered as a duplicate the second time, counts
  // once, and its ticket stays this run's.
  // A day's run counts on the day's board only and leaves its ticket for the next run, as in one process.
  std::string board = run.mode, ticketUsed = run.ticketId;
  if (const std::optional<Ticket> ticket = store_.FindTicket(run.ticketId)) {
    std::string dayMode, day;
    if (DayStaircase::Split(ticket->mode, dayMode, day)) {
      board = ticket->mode;
      ticketUsed.clear();
    }
  }
  const std::optional<RunAnswer> recorded =
      store_.SubmitTicketRun(run.name, board, run.runId, ticketUsed, outcome.score, run.date, run.digest);
  // Its ticket went to another run (or was withdrawn) while this one waited or replayed.
  if (!recorded) return refuse(store_.FindTicket(run.ticketId) ? "ticket used" : "ticket unknown");
  const RunAnswer& a = *recorded;
  if (!a.digest.empty() && a.digest != run.digest) {
    refusal = "run id reused";
    return QueueVerdict{409, R"({"error":"run id reused"})", 0};
  }
  if (!a.duplicate) {
    const char* id = run.mode == "classic" ? AppConfig::kClassic100Achievement : AppConfig::kHardcore100Achievement;
    if (outcome.score > 0) store_.RaiseAchievement(run.name, id, std::min(100.0, static_cast<double>(outcome.score)), run.date);
    // The rift's, from a rift entry the replay itself saw.
    if (outcome.rifts > 0) store_.RaiseAchievement(run.name, AppConfig::kRiftAchievement, 100, run.date);
  }
  return QueueVerdict{200,
                      json{{"accepted", true}, {"score", a.score}, {"best", a.best}, {"rank", a.rank}, {"duplicate", a.duplicate}}.dump(),
                      0};
}

}  // namespace hm
