/*
 * Keeps a list of tickets in memory and writes the whole list back to its file after each change.
 * ReadAnswer turns a server answer into tickets and Add stores them; Take marks one as taken when
 * a run starts, and Claim removes it when that run is queued. Public methods that touch the list
 * lock the mutex, while Usable and Save expect it to be held already. Load should come before any
 * change, since Save writes just what is in memory and would drop tickets still unread in the
 * file.
 */
#include "platform/services/online/TicketBook.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace hm {

namespace {

// Used for both reading and writing.
constexpr size_t kFileLimit = 64 * 1024;

// An id is exactly 32 lowercase hex digits.
bool TicketId(const std::string& id) {
  if (id.size() != 32) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// A seed as the server writes it: decimal digits, 0 .. 2^63-1.
std::optional<uint64_t> SeedOf(const nlohmann::json& v) {
  if (!v.is_string()) return std::nullopt;
  const std::string text = v.get<std::string>();
  // The digit check turns away signs and spaces, which strtoull would accept. Nineteen digits are
  // at most 9999999999999999999, which fits in 64 bits, so the conversion cannot overflow before
  // the range check below.
  if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const unsigned long long seed = std::strtoull(text.c_str(), nullptr, 10);
  if (seed > 9223372036854775807ull) return std::nullopt;
  return seed;
}

bool Mode(const std::string& m) { return m == "classic" || m == "hardcore"; }

}  // namespace

TicketBook::TicketBook(std::string path, std::function<void(std::string)> log)
    : path_(std::move(path)), log_(std::move(log)) {}

void TicketBook::Load() {
  std::lock_guard lock(mutex_);
  if (loaded_) return;
  // Set before reading, so a file that fails to read is not tried again by later calls.
  loaded_ = true;
  file_ = SaveFile(path_, kFileLimit, "Scores: the tickets", log_);
  FileRead read = file_.Load();
  if (!read.ok()) return;
  nlohmann::json doc = nlohmann::json::parse(read.bytes.begin(), read.bytes.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("tickets") || !doc["tickets"].is_array()) {
    file_.Refuse("is not a list of tickets");
    return;
  }
  // Filled apart from tickets_, so the file counts as a whole or not at all: one bad ticket leaves
  // the book as it was.
  std::vector<HeldTicket> kept;
  for (const auto& t : doc["tickets"]) {
    std::optional<uint64_t> seed = t.is_object() && t.contains("seed") ? SeedOf(t["seed"]) : std::nullopt;
    if (!seed || !t.contains("id") || !t["id"].is_string() || !TicketId(t["id"].get<std::string>()) ||
        !t.contains("mode") || !t["mode"].is_string() || !Mode(t["mode"].get<std::string>()) || !t.contains("expires") ||
        !t["expires"].is_number_integer() || !t.contains("owner") || !t["owner"].is_string()) {
      file_.Refuse("holds a ticket it cannot read");
      return;
    }
    // A ticket taken by a run of an earlier process: that run ended with it, and its seed has been seen.
    if (t.value("taken", false)) continue;
    kept.push_back({t["id"].get<std::string>(), t["mode"].get<std::string>(), *seed, t["expires"].get<int64_t>(),
                     t["owner"].get<std::string>(), false});
  }
  tickets_ = std::move(kept);
}

// While the owner is empty, Usable lets tickets of every sign-in through.
void TicketBook::SetOwner(const std::string& owner) {
  std::lock_guard lock(mutex_);
  owner_ = owner;
}

// With the margin of 3600 seconds, a ticket that ends at 10000 can be started on while `now` is
// below 6400.
bool TicketBook::Usable(const HeldTicket& t, const std::string& mode, int64_t now) const {
  return !t.taken && t.mode == mode && (owner_.empty() || t.owner == owner_) && t.expires - kEndMarginSeconds > now;
}

// Of two tickets with the same end, the earlier in the list wins. The pointer stays valid because
// the list does not change size under the lock.
std::optional<uint64_t> TicketBook::Take(const std::string& mode, int64_t now) {
  std::lock_guard lock(mutex_);
  HeldTicket* first = nullptr;
  for (HeldTicket& t : tickets_)
    if (Usable(t, mode, now) && (!first || t.expires < first->expires)) first = &t;
  if (!first) return std::nullopt;
  first->taken = true;
  const uint64_t seed = first->seed;
  Save();  // a crash mid-run must not hand the same staircase out again
  return seed;
}

// Looks at neither end nor owner: a run already played keeps its ticket even if the sign-in
// changed meanwhile.
std::optional<HeldTicket> TicketBook::Claim(const std::string& mode, uint64_t seed) {
  std::lock_guard lock(mutex_);
  for (auto it = tickets_.begin(); it != tickets_.end(); ++it)
    if (it->taken && it->mode == mode && it->seed == seed) {
      // Moved out first, since erase destroys the element and makes the iterator invalid; hence
      // also the return straight after.
      HeldTicket t = std::move(*it);
      tickets_.erase(it);
      Save();
      return t;
    }
  return std::nullopt;
}

size_t TicketBook::Held(const std::string& mode, int64_t now) {
  std::lock_guard lock(mutex_);
  return static_cast<size_t>(
      std::count_if(tickets_.begin(), tickets_.end(), [&](const HeldTicket& t) { return Usable(t, mode, now); }));
}

// Takes no lock of its own, because Held locks the same mutex and it is not recursive. With one
// usable ticket of four it asks for three; tickets within the margin of their end do not count, so
// they are replaced early.
size_t TicketBook::Wanted(const std::string& mode, int64_t now) {
  const size_t held = Held(mode, now);
  return held >= kPerMode ? 0 : kPerMode - held;
}

bool TicketBook::Add(const std::vector<HeldTicket>& tickets, int64_t now) {
  std::lock_guard lock(mutex_);
  // Tickets past their end are of no use to anyone (taken ones wait for their run's end).
  std::erase_if(tickets_, [now](const HeldTicket& t) { return !t.taken && t.expires <= now; });
  // A ticket whose id is already held is skipped, so the held one keeps its taken mark and its
  // seed is not handed out twice.
  for (const HeldTicket& t : tickets)
    if (std::none_of(tickets_.begin(), tickets_.end(), [&](const HeldTicket& h) { return h.id == t.id; }))
      tickets_.push_back(t);
  // Bounded: the ones that end first go (they are the least use).
  while (tickets_.size() > kMaxTickets) {
    auto first = std::min_element(tickets_.begin(), tickets_.end(),
                                  [](const HeldTicket& a, const HeldTicket& b) { return a.expires < b.expires; });
    tickets_.erase(first);
  }
  return Save();
}

// The seed is written as a string because SeedOf accepts nothing else, and "taken" only when true,
// since Load reads its absence as false.
bool TicketBook::Save() {
  nlohmann::json list = nlohmann::json::array();
  for (const HeldTicket& t : tickets_) {
    nlohmann::json j = {{"id", t.id}, {"mode", t.mode}, {"seed", std::to_string(t.seed)}, {"expires", t.expires}, {"owner", t.owner}};
    if (t.taken) j["taken"] = true;
    list.push_back(std::move(j));
  }
  // Load normally sets the file up; this covers a book that is changed without having been loaded.
  if (file_.path().empty()) file_ = SaveFile(path_, kFileLimit, "Scores: the tickets", log_);
  return file_.Save(nlohmann::json{{"tickets", list}}.dump());
}

std::string TicketBook::RequestBody(const std::string& mode, size_t count) {
  return nlohmann::json{{"mode", mode}, {"count", count}}.dump();
}

// Makes the same checks as Load, except that the owner comes from the caller. Tickets ahead of a
// bad one are already in `out` when it returns false, so `out` is complete only on true.
bool TicketBook::ReadAnswer(const std::string& body, const std::string& owner, std::vector<HeldTicket>& out) {
  nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
  if (!doc.is_object() || !doc.contains("tickets") || !doc["tickets"].is_array()) return false;
  for (const auto& t : doc["tickets"]) {
    std::optional<uint64_t> seed = t.is_object() && t.contains("seed") ? SeedOf(t["seed"]) : std::nullopt;
    if (!seed || !t.contains("id") || !t["id"].is_string() || !TicketId(t["id"].get<std::string>()) ||
        !t.contains("mode") || !t["mode"].is_string() || !Mode(t["mode"].get<std::string>()) || !t.contains("expires") ||
        !t["expires"].is_number_integer())
      return false;
    out.push_back({t["id"].get<std::string>(), t["mode"].get<std::string>(), *seed, t["expires"].get<int64_t>(), owner, false});
  }
  return true;
}

}  // namespace hm
