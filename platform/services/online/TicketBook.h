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
  std::optional<HeldTicket> Claim(const std::string& mode, uint64_t seed);
  /// How many tickets of `mode` to ask the server for.
  size_t Wanted(const std::string& mode, int64_t now);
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
