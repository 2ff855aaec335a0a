// A store that times every call of the store behind it into the server's metrics
// ("hm_scores_store_seconds", by call) and counts the calls that throw, then passes the answer on.
#pragma once

#include <chrono>
#include <string>

#include "Metrics.h"
#include "ScoreStore.h"

namespace hm {

// Can stand wherever a ScoreStore is wanted. It has no lock and no changing state of its own, so
// calls from several threads are as sound as the inner store and the metrics make them. A method
// added to ScoreStore needs an override here that goes through Timed, or its calls will not show
// in the figures.
class TimedStore final : public ScoreStore {
 public:
  /// Declares its families in `metrics`; `inner` must outlive this.
  TimedStore(ScoreStore& inner, Metrics& metrics);

  // Answers with the inner store's kind, so the wrapper does not show. It is the one call
  // forwarded without being timed.
  const char* Kind() const override { return inner_.Kind(); }
  bool CreatePlayer(const std::string& name, const TokenHash& token, const std::string& date) override;
  std::optional<std::string> PlayerByToken(const TokenHash& token) override;
  std::optional<RunAnswer> FindRun(const std::string& name, const std::string& runId) override;
  RunAnswer SubmitRun(const std::string& name, const std::string& mode, const std::string& runId, int64_t score,
                      const std::string& date, const std::string& digest) override;
  void IssueTickets(const std::string& name, const std::vector<Ticket>& tickets, int maxHeld, int64_t now) override;
  std::optional<Ticket> FindTicket(const std::string& id) override;
  std::optional<RunAnswer> SubmitTicketRun(const std::string& name, const std::string& mode, const std::string& runId,
                                           const std::string& ticketId, int64_t score, const std::string& date,
                                           const std::string& digest) override;
  bool Blocked(const std::string& name) override;
  bool Block(const std::string& name) override;
  std::vector<ScoreEntry> Top(const std::string& mode, int limit) override;
  std::optional<ScoreEntry> Best(const std::string& name, const std::string& mode) override;
  void RaiseAchievement(const std::string& name, const std::string& id, double progress,
                        const std::string& date) override;
  std::vector<AchievementEntry> Achievements(const std::string& name) override;
  std::string Problem() override;
  void CountRefusal(const std::string& reason) override;
  std::map<std::string, int64_t> Refusals() override;
  void ForgetDayBoards(const std::string& day) override;
  void KeepRecording(const KeptRecording& r) override;
  std::optional<KeptRecording> Recording(const std::string& runId) override;
  std::vector<KeptRecording> Recordings(const std::string& mode) override;
  void ForgetRecordings(const std::vector<std::string>& runIds) override;

 private:
  // Defined in TimedStore.cpp, where its uses are; a call from another source file would have no
  // body to instantiate. The return type is spelt out from `f`, so the declaration is complete
  // without that body.
  template <class F>
  auto Timed(const char* call, F&& f) -> decltype(f());

  // Borrowed, not owned: the creator destroys the inner store after this object.
  ScoreStore& inner_;
  // Also borrowed, and written to at the end of each timed call, so it too must outlive this
  // object.
  Metrics& metrics_;
};

}  // namespace hm
