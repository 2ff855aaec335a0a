// What every games-service provider on our score server shares, whatever carries its requests (a thread
// of its own on the desktop, the browser's fetch on the web): turning the run that just ended into one
// queued run with an id of its own, waiting for the recording when the menu reports first, the request
// bodies, and what each answer means for the queue.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/services/GamesClient.h"
#include "platform/services/RunSeeds.h"
#include "platform/services/ServiceScreen.h"
#include "platform/services/online/RunQueue.h"
#include "platform/services/online/TicketBook.h"

namespace hm {

/// One leaderboard row as the server gives it.
struct LeaderboardRow {
  int rank = 0;
  std::string name;
  int64_t score = 0;
  std::string date;
};

class ScoresClient : public GamesClient, public RunSeeds {
 public:
  static constexpr const char* kTokenFile = "scores-token";
  static constexpr const char* kQueueFile = "scores-queue.json";
  static constexpr const char* kTicketsFile = "scores-tickets.json";

  /// A held ticket's seed for the run about to start (main thread); nullopt without one: the run is
  /// played all the same and stays on this device.
  std::optional<uint64_t> TakeSeed(float mode) override;
  /// The tickets held, once a provider keeps them (nullptr before).
  TicketBook* tickets() { return tickets_.get(); }
  /// Now in Unix seconds, as tickets' ends are written.
  static int64_t WallNow();

  /// The app's recorder has closed the run that just ended: a report that came before that (the menu
  /// reports in the very frame a run ends) is sent now. Only with `awaitsRecording`.
  void RunRecorded();
  /// Set by an app that calls RunRecorded at every run's end: a report with no recording yet waits for
  /// it instead of failing.
  bool awaitsRecording = false;
  /// The text of the recording of the run that just ended (main thread; empty: nothing to send).
  std::function<std::string()> recordedRun;
  /// A report that waits for its recording (see RunRecorded).
  struct PendingReport {
    int64_t score;
    std::function<void(bool)> done;
  };
  std::optional<PendingReport> pendingReport;

  /// What an answer to POST /v1/runs means for the run sent.
  enum class RunAnswer {
    Accepted,  ///< in (or already in), in the server's own answer: it leaves the queue
    Refused,   ///< refused for good in the server's own answer, sending it again would be refused again:
               ///< it leaves the queue
    SignInAgain,  ///< the token is no longer known: it stays, the token goes
    Later,     ///< anything else (not reached, timed out, busy, rate limited, a 5xx, a body that is not
               ///< the server's): it stays for the next try
  };
  /// `status` 0: no answer at all. `line` gets the log line to write.
  static RunAnswer ReadRunAnswer(const QueuedRun& run, int status, const std::string& body, std::string& line);

  static bool IsToken(const std::string& t);
  /// The token in a sign-in answer's body; empty when there is none.
  static std::string TokenOf(const std::string& body);
  /// What the token file gave.
  struct TokenFile {
    std::string token;      ///< empty when there is none to use
    bool refused = false;   ///< a file was there but held no token we can read: it has been kept aside
    bool blocked = false;   ///< such a file could not be moved aside: no sign-in may write over it
  };
  /// The token kept in `path`. A file that is there but is no token (unreadable, too large, a folder, a
  /// FIFO, damaged) is kept aside with a line to `note`, so a new sign-in neither destroys it nor is
  /// mistaken for it.
  static TokenFile LoadToken(const std::string& path, const std::function<void(std::string)>& note);
  /// Writes a new token, as every save is written (never over a file that could not be moved aside,
  /// never while another instance holds the folder), readable by its owner only.
  static bool SaveToken(const std::string& path, const std::string& token, const std::function<void(std::string)>& note);
  /// Who a queued run belongs to: a short fingerprint of the sign-in's token (never the token itself,
  /// which stays out of every file but its own).
  static std::string Owner(const std::string& token);
  /// The owner of runs queued before a token file that could not be read was kept aside: that file's
  /// player's, so no later sign-in sends them.
  static constexpr const char* kLostOwner = "lost";
  static std::string SignInBody(const std::string& name);
  static std::string RunBody(const QueuedRun& run);
  static std::string ProgressBody(const std::string& id, double progress);
  /// The rows of a leaderboard answer; false when `body` is not one.
  static bool ReadLeaderboard(const std::string& body, std::vector<LeaderboardRow>& rows);
  /// One mode's board as read for the leaderboard screen; `read` false when it could not be.
  struct Board {
    std::string mode;  ///< "classic", "hardcore"
    bool read = false;
    std::vector<LeaderboardRow> rows;
  };
  /// The most characters of a name shown, as many as the server allows in one.
  static constexpr size_t kShownNameChars = 16;
  /// Text from the server as the game draws it: at most `maxChars` of letters, digits, spaces, `_`, `-`
  /// and `.`, anything else a `?`. The server checks names, but the game draws what it is sent.
  static std::string Shown(std::string_view text, size_t maxChars);
  /// The leaderboard screen's rows: each board's heading and its best rows (as many as fit beside the
  /// others), a note for an empty or unread one; the rows under `player`'s name stand out.
  static std::vector<ServiceScreenRow> ScreenRows(const std::vector<Board>& boards, const std::string& player);
  /// The (id, percent) pairs of an achievements answer; false when `body` is not one.
  static bool ReadAchievements(const std::string& body, std::vector<std::pair<std::string, double>>& list);
  /// A name as one path segment: letters and digits as they are, everything else percent-encoded.
  static std::string PathPart(const std::string& name);

 protected:
  /// Keeps tickets in `path`; `log` takes the lines of its file.
  void UseTickets(const std::string& path, std::function<void(std::string)> log);
  /// The run that just ended, ready to queue; nothing when there is none to send (then `done` has had
  /// its false, or waits in pendingReport for the recording). A run played on no ticket is not queued:
  /// the server would refuse it.
  std::optional<QueuedRun> TakeRun(int64_t score, std::function<void(bool)>& done);

 private:
  size_t lastReported_ = 0;  // main thread
  std::unique_ptr<TicketBook> tickets_;
};

}  // namespace hm
