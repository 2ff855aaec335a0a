/*
 * Passes each store call to the store behind it, taking its time and counting its failures on the
 * way. Every forwarding method hands Timed a label and a lambda that makes the inner call, and
 * Timed runs that lambda once, in the caller's thread. Answers and exceptions reach the caller
 * unchanged, so a server works the same with or without this layer. The constructor declares the
 * two metric families that Timed later writes to, under the same names.
 */
#include "TimedStore.h"

namespace hm {

// The bounds are in seconds, the unit that Timed observes: a call of 3 ms is passed as 0.003 and
// lies between the bounds 0.0025 and 0.005.
TimedStore::TimedStore(ScoreStore& inner, Metrics& metrics) : inner_(inner), metrics_(metrics) {
  // From a tenth of a millisecond (a Redis read on loopback) to a second (a stalled disk).
  metrics_.DeclareHistogram("hm_scores_store_seconds", "Time one call of the store took, by call",
                            {0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 1});
  metrics_.DeclareCounter("hm_scores_store_errors_total", "Calls of the store that failed (answered 503), by call");
}

// Runs `f` and gives back what it gives, including nothing at all: `return f()` is valid for a
// void call, so one template serves both kinds. `call` becomes the metric's label, so give each
// store method one fixed literal and never a player's name or a run id, which would start a new
// series for each value.
template <class F>
auto TimedStore::Timed(const char* call, F&& f) -> decltype(f()) {
  const auto start = std::chrono::steady_clock::now();
  // Observes the time in its destructor, so a call is measured whether it returns or throws. It is
  // declared outside the try block and therefore lives until a failure has been counted and
  // rethrown.
  struct Done {
    TimedStore& s;
    const char* call;
    std::chrono::steady_clock::time_point start;
    ~Done() {
      s.metrics_.Observe("hm_scores_store_seconds", {{"call", call}},
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
  } done{*this, call, start};
  try {
    return f();
  } catch (const StoreError&) {
    // Only a StoreError counts as a failure. Another exception passes through timed but uncounted,
    // and a nullopt or false is an ordinary answer.
    metrics_.Count("hm_scores_store_errors_total", {{"call", call}});
    throw;
  }
}

bool TimedStore::CreatePlayer(const std::string& name, const TokenHash& token, const std::string& date) {
  return Timed("create_player", [&] { return inner_.CreatePlayer(name, token, date); });
}
std::optional<std::string> TimedStore::PlayerByToken(const TokenHash& token) {
  return Timed("player_by_token", [&] { return inner_.PlayerByToken(token); });
}
std::optional<RunAnswer> TimedStore::FindRun(const std::string& name, const std::string& runId) {
  return Timed("find_run", [&] { return inner_.FindRun(name, runId); });
}
RunAnswer TimedStore::SubmitRun(const std::string& name, const std::string& mode, const std::string& runId,
                                int64_t score, const std::string& date, const std::string& digest) {
  return Timed("submit_run", [&] { return inner_.SubmitRun(name, mode, runId, score, date, digest); });
}
void TimedStore::IssueTickets(const std::string& name, const std::vector<Ticket>& tickets, int maxHeld, int64_t now) {
  // The lambda returns nothing, so Timed is void here as well. Capturing by reference is enough in
  // all these methods, as the lambda has finished before the method returns.
  Timed("issue_tickets", [&] { inner_.IssueTickets(name, tickets, maxHeld, now); });
}
void TimedStore::ForgetDayBoards(const std::string& day) {
  Timed("forget_day_boards", [&] { inner_.ForgetDayBoards(day); });
}
void TimedStore::KeepRecording(const KeptRecording& r) {
  Timed("keep_recording", [&] { inner_.KeepRecording(r); });
}
std::optional<KeptRecording> TimedStore::Recording(const std::string& runId) {
  return Timed("recording", [&] { return inner_.Recording(runId); });
}
std::vector<KeptRecording> TimedStore::Recordings(const std::string& mode) {
  return Timed("recordings", [&] { return inner_.Recordings(mode); });
}
void TimedStore::ForgetRecordings(const std::vector<std::string>& runIds) {
  Timed("forget_recordings", [&] { inner_.ForgetRecordings(runIds); });
}
std::optional<Ticket> TimedStore::FindTicket(const std::string& id) {
  return Timed("find_ticket", [&] { return inner_.FindTicket(id); });
}
std::optional<RunAnswer> TimedStore::SubmitTicketRun(const std::string& name, const std::string& mode,
                                                     const std::string& runId, const std::string& ticketId, int64_t score,
                                                     const std::string& date, const std::string& digest) {
  // The order of the arguments matters: `runId` and `ticketId` are both strings, so swapping them
  // would still compile.
  return Timed("submit_ticket_run",
               [&] { return inner_.SubmitTicketRun(name, mode, runId, ticketId, score, date, digest); });
}
bool TimedStore::Blocked(const std::string& name) {
  return Timed("blocked", [&] { return inner_.Blocked(name); });
}
bool TimedStore::Block(const std::string& name) {
  return Timed("block", [&] { return inner_.Block(name); });
}
std::vector<ScoreEntry> TimedStore::Top(const std::string& mode, int limit) {
  return Timed("top", [&] { return inner_.Top(mode, limit); });
}
std::optional<ScoreEntry> TimedStore::Best(const std::string& name, const std::string& mode) {
  return Timed("best", [&] { return inner_.Best(name, mode); });
}
void TimedStore::RaiseAchievement(const std::string& name, const std::string& id, double progress,
                                  const std::string& date) {
  Timed("raise_achievement", [&] { inner_.RaiseAchievement(name, id, progress, date); });
}
std::vector<AchievementEntry> TimedStore::Achievements(const std::string& name) {
  return Timed("achievements", [&] { return inner_.Achievements(name); });
}
// A problem comes back as text and is not counted as an error; the counter rises only if the call
// throws StoreError.
std::string TimedStore::Problem() {
  return Timed("problem", [&] { return inner_.Problem(); });
}
void TimedStore::CountRefusal(const std::string& reason) {
  Timed("count_refusal", [&] { inner_.CountRefusal(reason); });
}
std::map<std::string, int64_t> TimedStore::Refusals() {
  return Timed("refusals", [&] { return inner_.Refusals(); });
}

}  // namespace hm
