/*
 * Carries finished runs, achievement progress, ticket requests and leaderboard reads between the
 * game and the score server over the browser's fetch. Request files a handler under a number, the
 * script hands the answer back with that number, and Answered finds the handler and runs it. Runs
 * and progress go into the queue before anything is sent, and leave it once the server has taken
 * them or refused them for good. SendQueued drives the rest: it signs in if needed, sends
 * progress, then one run at a time, and asks for tickets when no run of this player is left.
 * Whatever fails for now comes back through RetryLater, and Activate has to load the queue and
 * token before any of this.
 */
#include "platform/web/WebGamesClient.h"

#include <emscripten.h>

#include <utility>

#include "platform/FileIO.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/services/ServiceCalls.h"

namespace {

// One request through fetch; the answer (its status and text, or status 0 when the server could not be
// reached) comes back to hm_scores_answered from the browser's event loop. A JSON body and a token make
// the browser ask the server first (CORS), which the server answers for the page's origin.
EM_JS(void, hm_js_scores_fetch, (int id, const char* method, const char* url, const char* token, const char* body), {
  var init = {method : UTF8ToString(method), headers : {}};
  var t = UTF8ToString(token);
  if (t) init.headers["Authorization"] = "Bearer " + t;
  if (init.method !== "GET") {
    // fetch throws on a GET that carries a body, so `body` is left out for that method.
    init.headers["Content-Type"] = "application/json";
    init.body = UTF8ToString(body);
  }
  fetch(UTF8ToString(url), init)
      .then(function(r) { return r.text().then(function(text) { return [ r.status, text ]; }); })
      .catch(function() { return [ 0, "" ]; })
      .then(function(a) {
        // ccall puts the string on the module's stack for the length of this call only: hence the
        // cut at 16384 characters here and the copy into a std::string in Answered.
        Module.ccall("hm_scores_answered", null, [ "number", "number", "string" ], [ id, a[0], a[1].slice(0, 16384) ]);
      });
});

// An empty folder gives the bare name; joining it with the slash would point at the root
// ("/name").
std::string Join(const std::string& dir, const char* name) { return dir.empty() ? name : dir + "/" + name; }

}  // namespace

// C linkage and KEEPALIVE keep the plain name in the built module, where the script looks it up.
extern "C" EMSCRIPTEN_KEEPALIVE void hm_scores_answered(int id, int status, const char* body) {
  hm::WebGamesClient::Answered(id, status, body);
}

namespace hm {

// The client that answers and retry timers are checked against; the last one constructed, or null.
WebGamesClient* WebGamesClient::instance_ = nullptr;

WebGamesClient::WebGamesClient(WebScoresConfig config) : config_(std::move(config)) {
  // Built on config_ because `config` has been moved from. The queue is only loaded in Activate.
  queue_ = std::make_unique<RunQueue>(Join(config_.dataDir, kQueueFile), [](std::string line) { Log::Write(line); });
  UseTickets(Join(config_.dataDir, kTicketsFile), [](std::string line) { Log::Write(line); });
  instance_ = this;
}

WebGamesClient::~WebGamesClient() {
  // A client that a newer one has replaced must not unhook the newer one.
  if (instance_ == this) instance_ = nullptr;
}

void WebGamesClient::Answered(int id, int status, const char* body) {
  if (!instance_) return;
  auto it = instance_->answers_.find(id);
  if (it == instance_->answers_.end()) return;
  // Moved out and erased before it runs, so the handler can start new requests and inFlight() no
  // longer counts this one.
  Answer answer = std::move(it->second);
  instance_->answers_.erase(it);
  answer(status, body ? std::string(body) : std::string());
}

// The handler is stored before the fetch starts. The answer never arrives inside this call, and
// the script copies the strings before it returns, so the temporaries may die here. An empty token
// means no Authorization header.
void WebGamesClient::Request(const char* method, const std::string& path, bool withToken, const std::string& body,
                             Answer answer) {
  const int id = nextRequest_++;
  answers_[id] = std::move(answer);
  hm_js_scores_fetch(id, method, (config_.server + path).c_str(), withToken ? token_.c_str() : "", body.c_str());
}

void WebGamesClient::Activate() {
  if (active_) return;
  active_ = true;
  queue_->Load();
  const TokenFile file = LoadToken(Join(config_.dataDir, kTokenFile), [](std::string line) { Log::Write(line); });
  // Set once per client: while it holds, WithToken answers false instead of signing in over that
  // file.
  tokenBlocked_ = file.blocked;
  // What was queued before belongs to the token file's player: lost to us with that file, it is lost to
  // every other sign-in too.
  if (file.refused || file.blocked) queue_->Claim(kLostOwner);
  token_ = file.token;
  // NextOwnRun compares owners exactly, so the claim has to come before SendQueued below.
  if (!token_.empty()) {
    queue_->Claim(Owner(token_));
    tickets()->SetOwner(Owner(token_));
  }
  // With 5 runs queued and 4 sendable this is 1, logged as "1 queued run was".
  const size_t unticketed = queue_->runs().size() - queue_->sendable();
  if (unticketed > 0)
    Log::Write("Scores: " + std::to_string(unticketed) + " queued run" + (unticketed == 1 ? " was" : "s were") +
               " played before runs had tickets from the server; kept in the queue, never sent");
  SendQueued();
}

// `then` may run before this returns (a token is there, or sign-in is ruled out) or later, with
// the sign-in answer. Callers that arrive during a sign-in join the list and share its one
// request.
void WebGamesClient::WithToken(std::function<void(bool)> then) {
  if (!token_.empty()) {
    then(true);
    return;
  }
  if (tokenBlocked_ || config_.playerName.empty()) {
    then(false);
    return;
  }
  waitingForToken_.push_back(std::move(then));
  if (signingIn_) return;
  signingIn_ = true;
  Request("POST", "/v1/players", false, SignInBody(config_.playerName), [this](int status, const std::string& body) {
    signingIn_ = false;
    if (status == 0) {
      Log::Write("Scores: the server cannot be reached to sign in");
    } else if (status != 201) {
      Log::Write("Scores: sign-in as " + config_.playerName + " refused (" + std::to_string(status) + ")");
    } else if (std::string t = TokenOf(body); t.empty()) {
      Log::Write("Scores: the server's sign-in answer holds no token");
    } else {
      // Set before the claim, which derives the owner from it. Runs reported before sign-in have
      // an empty owner, which NextOwnRun would pass over.
      token_ = std::move(t);
      SaveToken(Join(config_.dataDir, kTokenFile), token_, [](std::string line) { Log::Write(line); });
      queue_->Claim(Owner(token_));
      tickets()->SetOwner(Owner(token_));
      Log::Write("Scores: signed in as " + config_.playerName);
    }
    // Swapped out first: a callback that calls WithToken again may push to the member list, which
    // would upset a loop over it.
    std::vector<std::function<void(bool)>> waiting;
    waiting.swap(waitingForToken_);
    for (auto& w : waiting) w(!token_.empty());
  });
}

// The pointer leads into the queue, so it holds only until the queue changes; SendQueued copies
// the run.
const QueuedRun* WebGamesClient::NextOwnRun() const {
  const std::string me = token_.empty() ? std::string() : Owner(token_);
  for (const QueuedRun& r : queue_->runs())
    if (r.owner == me && !r.ticketId.empty()) return &r;  // another sign-in's runs are kept, never sent as this player's
  return nullptr;
}

void WebGamesClient::SendProgress() {
  if (token_.empty()) return;
  const std::string me = Owner(token_);
  for (const QueuedProgress& p : queue_->progress()) {
    if (p.owner != me) continue;
    // A copy for the handler: by the time the answer comes the queue may have changed under `p`.
    const QueuedProgress sent = p;
    Request("POST", "/v1/achievements", true, ProgressBody(p.id, p.progress), [this, sent](int status, const std::string&) {
      // 200, 400 or 404 takes the entry out; 0, 401, 429 and 500 leave it for a later try.
      if (status == 200 || (status >= 400 && status < 500 && status != 401 && status != 429)) {
        queue_->RemoveProgress(sent);  // in, or refused for good
        return;
      }
      Log::Write("Scores: achievement " + sent.id + " not reported yet (" + std::to_string(status) + "); it waits in the queue");
    });
  }
}

bool WebGamesClient::TicketsWanted() {
  tickets()->Load();
  const int64_t now = WallNow();
  return tickets()->Wanted("classic", now) > 0 || tickets()->Wanted("hardcore", now) > 0;
}

void WebGamesClient::FetchTickets() {
  // Two requests bring fetching_ to 2, and no new round starts until both answers have taken it
  // back to 0.
  if (fetching_ > 0 || !TicketsWanted()) return;
  WithToken([this](bool ok) {
    if (!ok) return RetryLater();
    const std::string me = Owner(token_);
    // Not while this player's runs wait: past its bound the server withdraws the oldest tickets it gave,
    // and those runs' are among them.
    for (const QueuedRun& r : queue_->runs())
      if (r.owner == me && !r.ticketId.empty()) return;
    for (const char* mode : {"classic", "hardcore"}) {
      // Asked again per mode, since signing in may have taken a while and one mode may be full.
      const size_t wanted = tickets()->Wanted(mode, WallNow());
      if (wanted == 0) continue;
      ++fetching_;
      Request("POST", "/v1/tickets", true, TicketBook::RequestBody(mode, wanted),
              [this, me, mode = std::string(mode)](int status, const std::string& body) {
                --fetching_;
                std::vector<HeldTicket> got;
                // A 201 whose body cannot be read counts as a failure and is retried.
                if (status == 201 && TicketBook::ReadAnswer(body, me, got)) {
                  tickets()->Add(got, WallNow());
                  return;
                }
                Log::Write("Scores: no " + mode + " tickets from the server (" + std::to_string(status) +
                           "); runs start on the ones held");
                RetryLater();
              });
    }
  });
}

void WebGamesClient::RetryLater() {
  // One timer at a time, and none when nothing could be sent or fetched. Runs without a ticket do
  // not count, or they would keep it going for ever.
  if (retryPending_ || (queue_->sendable() == 0 && queue_->progress().empty() && !TicketsWanted())) return;
  retryPending_ = true;
  // Milliseconds: the default 10 seconds become 10000.
  emscripten_async_call(&WebGamesClient::Retry, this, config_.retrySeconds * 1000);
}

void WebGamesClient::Retry(void* self) {
  auto* c = static_cast<WebGamesClient*>(self);
  // The timer is not cancelled when the client goes, so the pointer is compared before it is used.
  if (c != instance_) return;
  // Cleared first, so that a failed attempt can set the next timer.
  c->retryPending_ = false;
  c->SendQueued();
}

// One step of the chain: sending_ stays true from the wait for a token to the run's answer, and
// calls made meanwhile return at once. Their runs are already queued, and the chain reaches them
// after each accepted or refused run.
void WebGamesClient::SendQueued() {
  if (sending_) return;
  if (queue_->runs().empty() && queue_->progress().empty()) return FetchTickets();
  sending_ = true;
  WithToken([this](bool ok) {
    if (ok) SendProgress();
    if (!ok || !NextOwnRun()) {
      sending_ = false;
      // Without a token the reports still waiting are told now; their runs stay queued.
      for (auto& [id, done] : reports_)
        if (done) ServiceCalls::Post([done = done] { done(false); });
      reports_.clear();
      if (ok) FetchTickets();
      RetryLater();
      return;
    }
    // Copied because runs may be pushed while the request is out.
    const QueuedRun run = *NextOwnRun();
    Request("POST", "/v1/runs", true, RunBody(run), [this, run](int status, const std::string& body) {
      // Cleared before the answer is handled, or the SendQueued below would return at its guard.
      sending_ = false;
      std::string line;
      const RunAnswer answer = ReadRunAnswer(run, status, body, line);
      Log::Write(line);
      // Runs loaded from an earlier visit have no entry. Erasing the one found keeps the loop in
      // the last branch from calling the same `done` twice.
      auto report = reports_.find(run.runId);
      std::function<void(bool)> done;
      if (report != reports_.end()) {
        done = std::move(report->second);
        reports_.erase(report);
      }
      if (done) ServiceCalls::Post([done, ok = answer == RunAnswer::Accepted] { done(ok); });
      if (answer == RunAnswer::Accepted) ++accepted_;
      // A refused run goes too, otherwise it would stay first and hold up those behind it.
      if (answer == RunAnswer::Accepted || answer == RunAnswer::Refused) {
        queue_->Remove(run.runId);
        SendQueued();
      } else if (answer == RunAnswer::SignInAgain) {
        // The run stays queued. With the token gone and its file set aside, the next WithToken
        // signs in afresh.
        token_.clear();
        FileIO::KeepAside(Join(config_.dataDir, kTokenFile));
        RetryLater();
      } else {
        // Later: every run still waiting is told so, and the queue is tried again after a while.
        for (auto& [id, d] : reports_)
          if (d) ServiceCalls::Post([d = d] { d(false); });
        reports_.clear();
        RetryLater();
      }
    });
  });
}

void WebGamesClient::SignIn(std::function<void(bool)> done) {
  Activate();
  WithToken([done = std::move(done)](bool ok) {
    if (done) ServiceCalls::Post([done, ok] { done(ok); });
  });
}

void WebGamesClient::ReportScore(int64_t score, std::string_view, std::function<void(bool)> done) {
  Activate();
  std::optional<QueuedRun> run = TakeRun(score, done);
  if (!run) return;
  // Filed before SendQueued, which may answer every waiting report at once when there is no token.
  // It also needs runId before the run is moved into the queue.
  reports_[run->runId] = std::move(done);
  // An owner the run already has is kept; without a token it stays empty until a sign-in claims
  // it.
  if (run->owner.empty()) run->owner = token_.empty() ? std::string() : Owner(token_);
  queue_->Push(std::move(*run));  // first to the folder: a closed tab or a lost answer keeps it
  SendQueued();
}

void WebGamesClient::ReportProgress(std::string_view achievementId, double progress, std::function<void(bool)> done) {
  Activate();
  // Queued first, as a run is: a server out of reach leaves it for the next try, not lost.
  queue_->PushProgress({std::string(achievementId), progress, token_.empty() ? std::string() : Owner(token_)});
  WithToken([this, id = std::string(achievementId), progress, done = std::move(done)](bool ok) {
    if (!ok) {
      if (done) ServiceCalls::Post([done] { done(false); });
      RetryLater();
      return;
    }
    // The owner is worked out again, as the token may have arrived since the entry was queued.
    const QueuedProgress sent{id, progress, Owner(token_)};
    Request("POST", "/v1/achievements", true, ProgressBody(id, progress), [this, sent, done](int status, const std::string&) {
      // Only 200 removes it here. After a 404 it waits for the retry, where SendProgress drops it
      // if refused again.
      if (status == 200) queue_->RemoveProgress(sent);
      if (status != 200) {
        Log::Write("Scores: achievement " + sent.id + " not reported (" + std::to_string(status) + "); it waits in the queue");
        RetryLater();
      }
      if (done) ServiceCalls::Post([done, ok = status == 200] { done(ok); });
    });
  });
}

void WebGamesClient::ShowLeaderboards() {
  Activate();
  // Both boards on one screen once both have answered, read or not.
  auto boards = std::make_shared<std::vector<Board>>(2);
  // Shared by both handlers, which outlive this call: the first answer takes it from 2 to 1, the
  // second to 0 and opens the screen.
  auto waiting = std::make_shared<int>(2);
  const char* modes[] = {"classic", "hardcore"};
  for (size_t i = 0; i < 2; ++i) {
    (*boards)[i].mode = modes[i];
    Request("GET", std::string("/v1/leaderboards/") + modes[i] + "?limit=10", false, {},
            [this, boards, waiting, i](int status, const std::string& text) {
              Board& b = (*boards)[i];
              b.read = status == 200 && ReadLeaderboard(text, b.rows);
              if (!b.read) Log::Write("Scores: the " + b.mode + " leaderboard cannot be read");
              // The countdown stands left of the && so that an answer counts even while there is
              // no scene.
              if (--*waiting == 0 && Scene::HasCurrent())
                ServiceScreen::Open(Scene::Current(), "LEADERBOARDS", ScreenRows(*boards, config_.playerName));
            });
  }
}

void WebGamesClient::ShowAchievements() {
  Activate();
  // Asks by player name without a token, so it works before sign-in.
  Request("GET", "/v1/players/" + PathPart(config_.playerName) + "/achievements", false, {},
          [](int status, const std::string& text) {
            std::vector<std::pair<std::string, double>> list;
            if (status != 200 || !ReadAchievements(text, list)) {
              Log::Write("Scores: the achievements cannot be read");
              return;
            }
            // to_string prints six decimals: 50 is logged as "50.000000%".
            for (const auto& [id, p] : list) Log::Write("Achievement " + id + " at " + std::to_string(p) + "%");
          });
}

}  // namespace hm
