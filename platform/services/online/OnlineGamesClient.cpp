/*
 * Runs the score-server traffic as jobs on one worker thread. Calls that need the server start the
 * worker through Activate, whose first job loads the queue file, then add a job of their own; Loop
 * takes them in order and, when idle, retries what waits or asks for tickets. The token, the queue
 * and the flags for lines already logged belong to the worker and carry no lock; mutex_ guards the
 * jobs, busy_ and stop_, and the two atomics serve readers on other threads. A run is queued
 * before it is posted, and tickets are fetched only when no ticketed run of this player waits.
 */
#include "platform/services/online/OnlineGamesClient.h"


#include <chrono>
#include <cstdio>
#include <utility>

#include "platform/FileIO.h"
#include "platform/FolderLock.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/services/ServiceCalls.h"
#include "platform/services/online/HttpLink.h"
#include "platform/services/online/RunQueue.h"

namespace hm {

namespace {

std::string Join(const std::string& dir, const char* name) { return dir.empty() ? name : dir + "/" + name; }

}  // namespace

OnlineGamesClient::OnlineGamesClient(OnlineConfig config) : config_(std::move(config)) {
  queue_ = std::make_unique<RunQueue>(Join(config_.dataDir, kQueueFile), [this](std::string line) { Note(line); });
  UseTickets(Join(config_.dataDir, kTicketsFile), [this](std::string line) { Note(std::move(line)); });
}

// The worker finishes the job in hand and leaves the others unrun; Drain beforehand gives them
// their try. Joining comes before the members the jobs use are destroyed.
OnlineGamesClient::~OnlineGamesClient() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void OnlineGamesClient::Activate() {
  // A second call does nothing, so each request can start with it. This also keeps the load ahead
  // of the request's own job: RunQueue::Load clears what is in memory, so a run pushed earlier
  // would be gone.
  if (worker_.joinable()) return;
  worker_ = std::thread([this] { Loop(); });
  // The runs the last session could not send, and the player's token, are read off the main thread.
  Enqueue([this] {
    queue_->Load();
    queued_ = queue_->sendable();
    if (SendQueued()) FetchTickets();
  });
}

void OnlineGamesClient::Post(std::function<void()> call) { ServiceCalls::Post(std::move(call)); }

void OnlineGamesClient::Note(std::string line) {
  Post([line = std::move(line)] { Log::Write(line); });
}

void OnlineGamesClient::Enqueue(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_all();
}

void OnlineGamesClient::Loop() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      // With jobs waiting there is no pause and busy_ stays true from one to the next, so Drain
      // cannot return between them.
      if (jobs_.empty()) {
        busy_ = false;
        idle_.notify_all();
        // Queued runs are tried again after a while, as long as any wait.
        wake_.wait_for(lock, std::chrono::seconds(config_.retrySeconds), [this] { return stop_ || !jobs_.empty(); });
      }
      if (stop_) {
        busy_ = false;
        idle_.notify_all();
        return;
      }
      if (!jobs_.empty()) {
        job = std::move(jobs_.front());
        jobs_.pop_front();
      } else if (queued_ > 0 || !queue_->progress().empty()) {
        job = [this] {
          if (SendQueued()) FetchTickets();
        };
      } else if (TicketsWanted()) {
        job = [this] { FetchTickets(); };
      } else {
        continue;
      }
      // Set under the lock that took the job, or Drain could see an empty list and an idle worker
      // just before the job starts.
      busy_ = true;
    }
    job();
  }
}

// Not to be called from a job: busy_ holds until that job returns, so the wait would run to its
// limit. Before Activate there is nothing to wait for and it returns true.
bool OnlineGamesClient::Drain(int timeoutMs) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return jobs_.empty() && !busy_; });
}

size_t OnlineGamesClient::queued() const { return queued_; }

void OnlineGamesClient::LoadKnownToken() {
  if (tokenRead_) return;
  // Set before reading, so the file is read once even when it holds no token; after DropToken,
  // EnsureToken signs in anew rather than reading it again.
  tokenRead_ = true;
  const TokenFile file = LoadToken(Join(config_.dataDir, kTokenFile), [this](std::string line) { Note(std::move(line)); });
  tokenBlocked_ = file.blocked;
  // What was queued before belongs to the token file's player: if that file is lost to us, so are they
  // to every other sign-in.
  if (file.refused || file.blocked) queue_->Claim(kLostOwner);
  if (file.token.empty()) return;
  token_ = file.token;
  signedIn_ = true;
  queue_->Claim(Owner(token_));
  tickets()->SetOwner(Owner(token_));
}

bool OnlineGamesClient::EnsureToken() {
  LoadKnownToken();
  if (!token_.empty()) return true;
  // A blocked token file stops sign-in altogether, so no second player is made while the first
  // one's token may still be in it.
  if (tokenBlocked_ || config_.playerName.empty()) return false;
  const HttpAnswer res = HttpLink::Open(config_.server, config_.timeoutMs)
                             ->Post("/v1/players", "", SignInBody(config_.playerName), "application/json");
  if (!res.reached) {
    Note("Scores: the server cannot be reached to sign in (" + res.error + ")");
    return false;
  }
  if (res.status != 201) {
    Note("Scores: sign-in as " + config_.playerName + " refused (" + std::to_string(res.status) + ")");
    return false;
  }
  token_ = TokenOf(res.body);
  if (token_.empty()) {
    Note("Scores: the server's sign-in answer holds no token");
    return false;
  }
  // Saved before the queue is claimed: if the program stops in between, the next start finds the
  // token and LoadKnownToken claims the runs. The other way round, they would belong to a token no
  // file holds.
  SaveToken(Join(config_.dataDir, kTokenFile), token_, [this](std::string line) { Note(std::move(line)); });
  signedIn_ = true;
  queue_->Claim(Owner(token_));
  tickets()->SetOwner(Owner(token_));
  Note("Scores: signed in as " + config_.playerName);
  return true;
}

bool OnlineGamesClient::SendQueued() {
  // Nothing waiting counts as sent, without a sign-in, so callers go on to the tickets.
  if (queue_->runs().empty() && queue_->progress().empty()) return true;
  if (!EnsureToken()) return false;
  const std::unique_ptr<HttpLink> link = HttpLink::Open(config_.server, config_.timeoutMs);
  const std::string me = Owner(token_);
  size_t others = 0, unticketed = 0;
  const std::vector<QueuedRun> runs = queue_->runs();  // a copy: sent ones leave the queue as it goes
  // With three queued runs, one mine with a ticket, one without a ticket and one ticketed under
  // another sign-in, the first is posted and removed once accepted, the others stay, and queued_
  // ends at 1.
  for (const QueuedRun& run : runs) {
    if (run.ticketId.empty()) {
      ++unticketed;  // queued before runs had tickets: the server would refuse it
      continue;
    }
    if (run.owner != me) {
      ++others;  // another sign-in's: kept, never sent as this player's
      continue;
    }
    const HttpAnswer res = link->Post("/v1/runs", token_, RunBody(run), "application/json");
    std::string line;
    const RunAnswer answer = ReadRunAnswer(run, res.reached ? res.status : 0, res.body, line);
    if (!res.reached) line += " (" + res.error + ")";
    Note(line);
    if (answer == RunAnswer::Accepted || answer == RunAnswer::Refused) {
      queue_->Remove(run.runId);
    } else if (answer == RunAnswer::SignInAgain) {
      DropToken();
      return false;
    } else {
      // No final answer: the run stays, and the pass ends here instead of trying the rest against
      // a server that may be down or busy.
      return false;
    }
    queued_ = queue_->sendable();
  }
  queued_ = queue_->sendable();
  if (unticketed > 0 && !toldUnticketed_)
    Note("Scores: " + std::to_string(unticketed) + " queued run" + (unticketed == 1 ? " was" : "s were") +
         " played before runs had tickets from the server; kept in the queue, never sent");
  toldUnticketed_ = toldUnticketed_ || unticketed > 0;
  if (others > 0 && others != toldOthers_)
    Note("Scores: " + std::to_string(others) + " queued run" + (others == 1 ? " was" : "s were") +
         " made under another sign-in; kept, and not sent as " + (config_.playerName.empty() ? "this player" : config_.playerName) + "'s");
  // Storing the count repeats the line when it changes: 2 and then 2 again is silent, 3 is told.
  toldOthers_ = others;
  const std::vector<QueuedProgress> progress = queue_->progress();
  for (const QueuedProgress& p : progress) {
    if (p.owner != me) continue;
    const HttpAnswer res = link->Post("/v1/achievements", token_, ProgressBody(p.id, p.progress), "application/json");
    if (res.reached && res.status == 200) {
      queue_->RemoveProgress(p);
      continue;
    }
    Note("Scores: achievement " + p.id + " not reported yet (" + (res.reached ? std::to_string(res.status) : res.error) + "); it waits in the queue");
    // Tested before the final refusals below: a 401 would fall through to the removal, though the
    // progress itself was not refused.
    if (res.reached && res.status == 401) {
      DropToken();
      return false;
    }
    // Kept for a later try after no answer, a 429 or a 503, say; a 400 passes on to the removal.
    if (!res.reached || res.status == 429 || res.status >= 500) return false;
    queue_->RemoveProgress(p);  // refused for good: sending it again would be refused again
  }
  return true;
}

// Loop calls this holding mutex_, so nothing reached from here may call Enqueue or Drain: they
// lock the same mutex and would deadlock.
bool OnlineGamesClient::TicketsWanted() {
  tickets()->Load();
  const int64_t now = WallNow();
  return tickets()->Wanted("classic", now) > 0 || tickets()->Wanted("hardcore", now) > 0;
}

bool OnlineGamesClient::FetchTickets() {
  tickets()->Load();
  // Wanted is asked first, so a full book causes no sign-in. The result is false then too.
  if (!TicketsWanted() || !EnsureToken()) return false;
  const std::string me = Owner(token_);
  // Not while this player's runs wait: past its bound the server withdraws the oldest tickets it gave,
  // and those runs' are among them.
  for (const QueuedRun& r : queue_->runs())
    if (r.owner == me && !r.ticketId.empty()) return false;
  const std::unique_ptr<HttpLink> link = HttpLink::Open(config_.server, config_.timeoutMs);
  // Each mode asks only for what it lacks, and a failure in classic ends the pass before hardcore
  // is tried.
  for (const char* mode : {"classic", "hardcore"}) {
    const size_t wanted = tickets()->Wanted(mode, WallNow());
    if (wanted == 0) continue;
    const HttpAnswer res = link->Post("/v1/tickets", token_, TicketBook::RequestBody(mode, wanted), "application/json");
    std::vector<HeldTicket> got;
    if (!res.reached || res.status != 201 || !TicketBook::ReadAnswer(res.body, me, got)) {
      // Said once until tickets come again: the retries follow every few seconds.
      if (!toldNoTickets_)
        Note(std::string("Scores: no ") + mode + " tickets from the server (" +
             (res.reached ? std::to_string(res.status) : res.error) + "); runs start on the ones held");
      toldNoTickets_ = true;
      if (res.reached && res.status == 401) DropToken();
      return false;
    }
    tickets()->Add(got, WallNow());
  }
  toldNoTickets_ = false;
  return true;
}

void OnlineGamesClient::DropToken() {
  // The server no longer knows this token: kept aside, and the runs made under it stay its own.
  token_.clear();
  signedIn_ = false;
  // The file stays in place when the folder is reported in use. Either way this session no longer
  // reads it, as tokenRead_ remains true.
  if (FolderLock::Check(config_.dataDir) != FolderLock::Result::InUse) FileIO::KeepAside(Join(config_.dataDir, kTokenFile));
}

void OnlineGamesClient::SignIn(std::function<void(bool)> done) {
  Activate();
  Enqueue([this, done = std::move(done)] {
    const bool ok = EnsureToken();
    if (done) Post([done, ok] { done(ok); });
  });
}

void OnlineGamesClient::ReportScore(int64_t score, std::string_view, std::function<void(bool)> done) {
  Activate();
  std::optional<QueuedRun> taken = TakeRun(score, done);
  if (!taken) return;
  QueuedRun run = std::move(*taken);
  Enqueue([this, run = std::move(run), done = std::move(done)]() mutable {
    const std::string id = run.runId;
    LoadKnownToken();
    // An owner already in the run stands. Otherwise the known token's is used, or none, which a
    // later sign-in fills in by Claim.
    if (run.owner.empty()) run.owner = token_.empty() ? std::string() : Owner(token_);
    queue_->Push(std::move(run));  // first to the folder: a crash or a lost answer keeps it
    queued_ = queue_->sendable();
    if (SendQueued()) FetchTickets();
    bool sent = true;
    for (const QueuedRun& r : queue_->runs()) sent = sent && r.runId != id;
    if (done) Post([done, sent] { done(sent); });
  });
}

void OnlineGamesClient::ReportProgress(std::string_view achievementId, double progress, std::function<void(bool)> done) {
  Activate();
  Enqueue([this, id = std::string(achievementId), progress, done = std::move(done)] {
    LoadKnownToken();
    // Queued first, as a run is: an unreachable server leaves it for the next try, not lost.
    QueuedProgress p{id, progress, token_.empty() ? std::string() : Owner(token_)};
    queue_->PushProgress(p);
    SendQueued();
    bool sent = true;
    for (const QueuedProgress& q : queue_->progress()) sent = sent && !(q.id == id && q.progress >= progress);
    if (done) Post([done, sent] { done(sent); });
  });
}

void OnlineGamesClient::ShowLeaderboards() {
  Activate();
  Enqueue([this] {
    const std::unique_ptr<HttpLink> link = HttpLink::Open(config_.server, config_.timeoutMs);
    std::vector<Board> boards;
    for (const char* mode : {"classic", "hardcore"}) {
      const HttpAnswer res = link->Get(std::string("/v1/leaderboards/") + mode + "?limit=10");
      Board& b = boards.emplace_back();
      b.mode = mode;
      b.read = res.reached && res.status == 200 && ReadLeaderboard(res.body, b.rows);
      if (!b.read) Note(std::string("Scores: the ") + mode + " leaderboard cannot be read");
    }
    // Both boards on one screen, over whatever the game shows now.
    Post([this, boards = std::move(boards)] {
      if (onLeaderboard) {
        // A board that could not be read is left out here, so the callback never mistakes a
        // failure for an empty list.
        for (const Board& b : boards)
          if (b.read) onLeaderboard(b.mode, b.rows);
        return;
      }
      // With no scene to draw in, the answer is dropped.
      if (Scene::HasCurrent()) ServiceScreen::Open(Scene::Current(), "LEADERBOARDS", ScreenRows(boards, config_.playerName));
    });
  });
}

void OnlineGamesClient::ShowAchievements() {
  Activate();
  Enqueue([this] {
    const HttpAnswer res =
        HttpLink::Open(config_.server, config_.timeoutMs)->Get("/v1/players/" + PathPart(config_.playerName) + "/achievements");
    std::vector<std::pair<std::string, double>> list;
    if (!res.reached || res.status != 200 || !ReadAchievements(res.body, list)) {
      Note("Scores: the achievements cannot be read");
      // onAchievements is not called on failure; the log line is the only sign.
      return;
    }
    Post([this, list = std::move(list)] {
      if (onAchievements) {
        onAchievements(list);
        return;
      }
      for (const auto& [id, p] : list) Log::Write("Achievement " + id + ": " + std::to_string(p) + "%");
    });
  });
}

}  // namespace hm
