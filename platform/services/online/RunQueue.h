// Runs waiting for the score server, kept in the data folder so that none is lost while the server cannot
// be reached or the game is closed: a JSON list written atomically after every change, bounded in count
// and in bytes (when full, the oldest run goes, with a log line). The file keeps the rules of every save
// (SaveFile): one that is not such a list, or is over its limit, is kept aside with a log line and the
// queue starts empty; one that cannot be read is never saved over. Each run keeps the id it was made with, so sending it
// again after a lost answer is recognised by the server as the same run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/SaveFile.h"

namespace hm {

struct QueuedRun {
  std::string runId;
  std::string mode;  ///< "classic" or "hardcore"
  int64_t claimedScore = 0;
  std::string replay;  ///< the recording's text
  /// Whose run it is: the sign-in it was made under (ScoresClient::Owner), "" when none was known yet.
  /// A run is only ever sent under its own sign-in.
  std::string owner;
  /// The server's ticket the run was played on; empty for runs queued before runs had tickets, which
  /// are kept and never sent (the server would refuse them).
  std::string ticketId;
};

/// An achievement's progress waiting for the server, as runs wait.
struct QueuedProgress {
  std::string id;
  double progress = 0;
  std::string owner;
};

class RunQueue {
 public:
  static constexpr size_t kMaxRuns = 32;
  static constexpr size_t kMaxBytes = 16u << 20;

  /// `log` receives every line the queue has to say (on the thread that calls it).
  RunQueue(std::string path, std::function<void(std::string)> log, size_t maxRuns = kMaxRuns,
           size_t maxBytes = kMaxBytes);

  /// Reads the file: a missing one is an empty queue.
  void Load();
  /// Adds a run at the end, dropping the oldest while the queue would be too long or too large; false
  /// when it could not be written (it stays queued in memory).
  bool Push(QueuedRun run);
  /// Takes the run with that id out (sent, or refused for good).
  bool Remove(const std::string& runId);
  const std::vector<QueuedRun>& runs() const { return runs_; }
  /// Runs that can be sent: those with a ticket.
  size_t sendable() const;
  /// Keeps an achievement's progress until it is sent (the highest one per achievement and owner).
  bool PushProgress(QueuedProgress p);
  /// Takes it out once the server has it (a higher one queued since stays).
  bool RemoveProgress(const QueuedProgress& sent);
  const std::vector<QueuedProgress>& progress() const { return progress_; }
  /// Gives every run and progress that has no owner yet to `owner`; false when that could not be written.
  bool Claim(const std::string& owner);
  size_t bytes() const;

 private:
  bool Save();

  std::string path_;
  std::function<void(std::string)> log_;
  size_t maxRuns_, maxBytes_;
  std::vector<QueuedRun> runs_;
  std::vector<QueuedProgress> progress_;
  SaveFile file_;
};

}  // namespace hm
