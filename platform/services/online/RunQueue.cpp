/*
 * Holds the waiting runs and achievement progress in memory and rewrites the whole file through
 * SaveFile when a later call changes them. Load comes first, because it empties the memory and
 * takes over the file's contents, all or nothing. Runs keep their arrival order, so the front is
 * the oldest and the first to go. No lock protects the lists: use one queue from one thread.
 */
#include "platform/services/online/RunQueue.h"

#include <nlohmann/json.hpp>

#include <utility>

#include "platform/FileIO.h"

namespace hm {

namespace {
// An estimate for the bounds: an id of 36, "classic" (7) and a replay of 1000 characters count as
// 1107. Owner and ticket id are not measured.
size_t SizeOf(const QueuedRun& r) { return r.runId.size() + r.mode.size() + r.replay.size() + 64; }
}  // namespace

RunQueue::RunQueue(std::string path, std::function<void(std::string)> log, size_t maxRuns, size_t maxBytes)
    : path_(std::move(path)), log_(std::move(log)), maxRuns_(maxRuns), maxBytes_(maxBytes) {}

size_t RunQueue::bytes() const {
  size_t n = 0;
  for (const QueuedRun& r : runs_) n += SizeOf(r);
  return n;
}

size_t RunQueue::sendable() const {
  size_t n = 0;
  for (const QueuedRun& r : runs_) n += r.ticketId.empty() ? 0 : 1;
  return n;
}

void RunQueue::Load() {
  runs_.clear();
  progress_.clear();
  // JSON adds keys and escapes to what bytes() counts, hence the larger limit for the file: for a
  // bound of 1000 it is 2 * 1000 + 4096 = 6096.
  file_ = SaveFile(path_, 2 * maxBytes_ + 4096, "Scores: the queue", log_);
  // Unreadable, over its limit or not a file: said by the load, and never saved over.
  FileRead file = file_.Load();
  if (!file.ok()) return;
  auto refuse = [&](const std::string& why) {
    file_.Refuse(why);
    runs_.clear();
    progress_.clear();
  };
  // The last false turns exceptions off; bad JSON comes back as discarded and is tested for.
  nlohmann::json doc = nlohmann::json::parse(file.bytes.begin(), file.bytes.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("runs") || !doc["runs"].is_array())
    return refuse("is not a list of runs");
  for (const auto& r : doc["runs"]) {
    if (!r.is_object() || !r.contains("run_id") || !r["run_id"].is_string() || !r.contains("mode") ||
        !r["mode"].is_string() || !r.contains("claimed_score") || !r["claimed_score"].is_number_integer() ||
        !r.contains("replay") || !r["replay"].is_string())
      return refuse("holds a run it cannot read");
    if (r.contains("owner") && !r["owner"].is_string()) return refuse("holds a run it cannot read");
    // Checked although optional: value() below gives "" for a missing key but throws on one of
    // another type.
    if (r.contains("ticket_id") && !r["ticket_id"].is_string()) return refuse("holds a run it cannot read");
    runs_.push_back(QueuedRun{r["run_id"].get<std::string>(), r["mode"].get<std::string>(),
                              r["claimed_score"].get<int64_t>(), r["replay"].get<std::string>(),
                              r.value("owner", std::string()), r.value("ticket_id", std::string())});
  }
  // Files of earlier builds have no achievements.
  if (doc.contains("achievements")) {
    if (!doc["achievements"].is_array()) return refuse("holds achievements it cannot read");
    for (const auto& a : doc["achievements"]) {
      if (!a.is_object() || !a.contains("id") || !a["id"].is_string() || !a.contains("progress") ||
          !a["progress"].is_number() || !a.contains("owner") || !a["owner"].is_string())
        return refuse("holds achievements it cannot read");
      progress_.push_back({a["id"].get<std::string>(), a["progress"].get<double>(), a["owner"].get<std::string>()});
    }
  }
  // A file written by a build with larger bounds still fits this one's.
  while (runs_.size() > maxRuns_ || (runs_.size() > 1 && bytes() > maxBytes_)) {
    log_("Scores: the queue is full; the oldest run (" + runs_.front().runId + ") is dropped");
    // A single run over the byte bound stays, unlike in Push. The shorter list reaches the file
    // only with the next change.
    runs_.erase(runs_.begin());
  }
}

bool RunQueue::Push(QueuedRun run) {
  // A run that fits alone lets the loop below end at the latest when it is the only one left; a
  // larger one would push out the whole queue and then itself.
  if (SizeOf(run) > maxBytes_) {
    log_("Scores: run " + run.runId + " is larger than the queue may hold; it is not kept");
    return false;
  }
  runs_.push_back(std::move(run));
  while (runs_.size() > maxRuns_ || bytes() > maxBytes_) {
    log_("Scores: the queue is full; the oldest run (" + runs_.front().runId + ") is dropped");
    runs_.erase(runs_.begin());
  }
  return Save();
}

bool RunQueue::Remove(const std::string& runId) {
  for (auto it = runs_.begin(); it != runs_.end(); ++it)
    if (it->runId == runId) {
      runs_.erase(it);
      return Save();
    }
  return false;
}

bool RunQueue::PushProgress(QueuedProgress p) {
  for (QueuedProgress& q : progress_)
    if (q.id == p.id && q.owner == p.owner) {
      // With 60 waiting, a report of 40 changes nothing and needs no write; 75 would replace it.
      if (p.progress <= q.progress) return true;
      q.progress = p.progress;
      return Save();
    }
  // A handful of achievements exist; a bound all the same, so a stray caller cannot grow the file.
  if (progress_.size() >= 4 * maxRuns_) {
    log_("Scores: too many achievements wait; " + p.id + " is not kept");
    return false;
  }
  progress_.push_back(std::move(p));
  return Save();
}

// If 50 was sent and 80 is queued by the time the answer comes, 80 <= 50 fails and the entry
// stays.
bool RunQueue::RemoveProgress(const QueuedProgress& sent) {
  for (auto it = progress_.begin(); it != progress_.end(); ++it)
    if (it->id == sent.id && it->owner == sent.owner && it->progress <= sent.progress) {
      progress_.erase(it);
      return Save();
    }
  return false;
}

bool RunQueue::Claim(const std::string& owner) {
  bool changed = false;
  for (QueuedRun& r : runs_)
    if (r.owner.empty()) {
      r.owner = owner;
      changed = true;
    }
  for (QueuedProgress& p : progress_)
    if (p.owner.empty()) {
      p.owner = owner;
      changed = true;
    }
  // Nothing to claim counts as success without a write.
  return !changed || Save();
}

bool RunQueue::Save() {
  nlohmann::json list = nlohmann::json::array();
  for (const QueuedRun& r : runs_) {
    nlohmann::json run = {{"run_id", r.runId}, {"mode", r.mode}, {"claimed_score", r.claimedScore}, {"replay", r.replay}};
    // Left out when empty; Load reads the missing key back as "".
    if (!r.owner.empty()) run["owner"] = r.owner;
    if (!r.ticketId.empty()) run["ticket_id"] = r.ticketId;
    list.push_back(std::move(run));
  }
  nlohmann::json doc = {{"runs", list}};
  if (!progress_.empty()) {
    nlohmann::json achievements = nlohmann::json::array();
    for (const QueuedProgress& p : progress_)
      achievements.push_back({{"id", p.id}, {"progress", p.progress}, {"owner", p.owner}});
    doc["achievements"] = std::move(achievements);
  }
  // Not loaded (a caller that pushes before loading): a fresh file, by the same rules.
  if (file_.path().empty()) file_ = SaveFile(path_, 2 * maxBytes_ + 4096, "Scores: the queue", log_);
  // A failed save does not undo the change in memory; the next one writes the complete list again.
  return file_.Save(doc.dump());
}

}  // namespace hm
