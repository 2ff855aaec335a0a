// The score server's tickets a client holds for runs it has not played yet, kept in the data folder so
// that a run can start on one offline and without waiting for the network: a few of each mode, fetched
// ahead. A run takes a ticket's seed at its start (the ticket is then taken: a run does not outlive the
// process, so a taken ticket is never handed out again); when the run's recording is queued, the ticket
// goes with it. The file keeps the rules of every save (SaveFile): written atomically after each change,
// a damaged one kept aside with a log line. Safe to call from several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/SaveFile.h"

namespace hm {

struct HeldTicket {
  std::string id;
  std::string mode;  ///< "classic" or "hardcore"
  uint64_t seed = 0;
  int64_t expires = 0;  ///< Unix seconds, the server's word
  std::string owner;    ///< the sign-in it was given to (ScoresClient::Owner)
  bool taken = false;   ///< a run in this process started on it
  /// For the day's staircase, its UTC day ("2026-12-23"), empty for any other ticket. A day's ticket is
  /// never taken: it serves every run of that day's staircase until it expires (the day and the grace).
  std::string day;
};

class TicketBook {
 public:
  /// Tickets of each mode kept ahead: several runs offline, well below what the server lets one hold.
  static constexpr size_t kPerMode = 4;
  /// A ticket this close to its end is not started on: the run could not be sent in time.
  static constexpr int64_t kEndMarginSeconds = 3600;
  static constexpr size_t kMaxTickets = 64;

  TicketBook(std::string path, std::function<void(std::string)> log);

  /// Reads the file once (later calls do nothing): a missing one is an empty book; taken tickets of an
  /// earlier process are dropped (their runs ended with it).
  void Load();
  /// The sign-in tickets are used for from now on: only its tickets are started on.
  void SetOwner(const std::string& owner);
  /// The seed of a held ticket of `mode`, the one that ends first, now taken; nullopt when none is held.
  std::optional<uint64_t> Take(const std::string& mode, int64_t now);
  /// The taken ticket a run of `mode` and `seed` was played on: it leaves the book (the run carries it).
  /// A day's ticket of that seed is handed out instead when no taken one has it, and stays.
  std::optional<HeldTicket> Claim(const std::string& mode, uint64_t seed);
  /// The seed of the held ticket of `day`'s staircase of `mode` (it stays held); nullopt when none.
  std::optional<uint64_t> DaySeed(const std::string& mode, const std::string& day, int64_t now);
  /// Whether a ticket of `day`'s staircase of `mode` is wanted from the server.
  bool DayWanted(const std::string& mode, const std::string& day, int64_t now);
  /// The body of a request for the day's ticket of `mode`.
  static std::string DayRequestBody(const std::string& mode);
  /// How many tickets of `mode` to ask the server for.
  size_t Wanted(const std::string& mode, int64_t now);
  /// Whether any ticket is wanted from the server: of either mode, or of `day`'s staircase of either when
  /// `askDay` (a server that gave none today is not asked again).
  bool AnyWanted(const std::string& day, int64_t now, bool askDay);
  /// Adds tickets the server gave, dropping the ones past their end at `now`.
  bool Add(const std::vector<HeldTicket>& tickets, int64_t now);
  /// Held, not taken, of `mode`, for tests and the log.
  size_t Held(const std::string& mode, int64_t now);

  /// The body of a request for `count` tickets of `mode`.
  static std::string RequestBody(const std::string& mode, size_t count);
  /// The tickets of a server's answer to that request, given to `owner`; false when it is not one.
  static bool ReadAnswer(const std::string& body, const std::string& owner, std::vector<HeldTicket>& out);

 private:
  bool Usable(const HeldTicket& t, const std::string& mode, int64_t now) const;
  bool Save();

  std::string path_;
  std::function<void(std::string)> log_;
  SaveFile file_;
  bool loaded_ = false;
  std::string owner_;
  std::vector<HeldTicket> tickets_;
  std::mutex mutex_;
};

}  // namespace hm
