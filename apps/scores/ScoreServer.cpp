#include "ScoreServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <list>
#include <map>
#include <optional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <unordered_map>
#include <set>

#include "DayStaircase.h"
#include "PlayerToken.h"
#include "NameKey.h"
#include "RequestChecks.h"
#include "TicketSecret.h"
#include "platform/Clock.h"
#include "platform/RunSettings.h"
#include "scene/ServiceScene.h"
#include "platform/InputScript.h"
#include "flow/RunRecorder.h"
#include "scene/GameScene.h"

namespace hm {
namespace {

using nlohmann::json;

// The replace handler puts a substitute character where a string holds invalid UTF-8; the default
// one would throw while the answer is being written.
void Answer(httplib::Response& res, int status, const json& body) {
  res.status = status;
  // Names and ids are checked on the way in; dump() escapes whatever the store returns all the same.
  res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void Fail(httplib::Response& res, int status, const std::string& reason) { Answer(res, status, {{"error", reason}}); }

// Texts for statuses that arrive without a body of their own; a code not listed reads "server
// error" from 500 up and "refused" below.
const char* Reason(int status) {
  switch (status) {
    case 400: return "bad request";
    case 401: return "bad token";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 413: return "body too large";
    case 429: return "rate limited";
    default: return status >= 500 ? "server error" : "refused";
  }
}

// The JSON object of a request's body, or nullopt (and a 400 answered).
std::optional<json> ObjectBody(const std::string& text, httplib::Response& res) {
  json body = json::parse(text, nullptr, false);
  if (body.is_discarded() || !body.is_object()) {
    Fail(res, 400, "the body is not a JSON object");
    return std::nullopt;
  }
  return body;
}

// The pointer leads into `body` and lives only as long as it does. A missing field and one of
// another type both give nullptr, so callers need a single test.
const std::string* StringField(const json& body, const char* name) {
  auto it = body.find(name);
  return it != body.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

json EntryJson(const ScoreEntry& e) { return {{"rank", e.rank}, {"name", e.name}, {"score", e.score}, {"date", e.date}}; }

// Whether a request's Content-Type names JSON ("application/json", any parameters after it).
bool JsonContent(const httplib::Request& req) {
  std::string type = req.get_header_value("Content-Type");
  type = type.substr(0, type.find(';'));
  while (!type.empty() && type.back() == ' ') type.pop_back();
  for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return type == "application/json";
}

}  // namespace

std::optional<std::string> ScoreServer::TicketRefusal(const std::optional<Ticket>& ticket, const std::string& playerKey,
                                                      const std::string& mode, const std::string& runId,
                                                      const InputScript& script, int64_t now) const {
  if (!ticket) return "ticket unknown";
  if (ticket->owner != playerKey) return "ticket of another player";
  // A day's ticket serves any number of runs (each run id once) until the day's grace period ends.
  std::string dayMode, day;
  const bool dayTicket = DayStaircase::Split(ticket->mode, dayMode, day);
  if ((dayTicket ? dayMode : ticket->mode) != mode) return "ticket of another mode";
  if (!dayTicket && !ticket->usedBy.empty() && ticket->usedBy != runId) return "ticket used";
  if (now > ticket->expires) return dayTicket ? "day over" : "ticket expired";
  if (script.seed != ticket->seed) return "seed differs";
  // A run cannot have taken longer than the time since its ticket was handed out.
  const double seconds = static_cast<double>(script.FrameCount()) * hm::Clock::kTickSeconds;
  if (seconds > static_cast<double>(now - ticket->issued + settings_.ticketSlackSeconds)) return "longer than its ticket";
  return std::nullopt;
}

// httplib 0.11.4 (Debian's) serves each connection on one pool thread, with a time-out per read only and
// no limit per address: a client trickling a header line every few seconds holds a thread for good. So
// every open connection is known here, with the time its headers or body must have arrived by; a
// watchdog shuts down a connection past it, which ends the library's read. Each connection keeps a
// duplicate of its socket, so that shutting it down can never reach a descriptor that has been reused.
class ScoreServer::Connections {
 public:
  using Clock = std::chrono::steady_clock;
  struct Connection {
    int fd = -1;
    std::string group;
    bool limited = true;
    Clock::time_point deadline = Clock::time_point::max();
    bool cutAfterAnswer = false;
    bool cut = false;
  };

  explicit Connections(const ScoreServer::Settings& s)
      : perAddress_(s.connectionsPerAddress),
        header_(Seconds(s.headerSeconds + s.keepAliveSeconds)),
        body_(Seconds(s.bodySeconds)),
        watchdog_([this] { Watch(); }) {}
  ~Connections() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    watchdog_.join();
  }

  /// Takes the connection on `sock` as the calling thread's; false when its address holds its limit.
  bool Open(int sock, const std::string& group, bool limited) {
    std::lock_guard lock(mutex_);
    if (limited && perGroup_[group] >= perAddress_) {
      ++refused_;
      return false;
    }
    const int fd = dup(sock);
    if (fd < 0) return false;
    ++perGroup_[group];
    open_.push_back(Connection{fd, group, limited, Clock::now() + header_});
    current_ = std::prev(open_.end());
    active_ = true;
    return true;
  }
  void Close() {
    if (!active_) return;
    std::lock_guard lock(mutex_);
    if (--perGroup_[current_->group] <= 0) perGroup_.erase(current_->group);
    close(current_->fd);
    open_.erase(current_);
    active_ = false;
  }
  /// The headers are in: a body is expected by `body` from now, or nothing more is read.
  void HeadersRead(bool body) { Set(body ? Clock::now() + body_ : Clock::time_point::max()); }
  /// The body is in: the answer may take as long as it takes (a replay has budgets of its own).
  void BodyRead() { Set(Clock::time_point::max()); }
  /// The answer is out: the next request's headers are due, or the connection ends now.
  void Answered() {
    if (!active_) return;
    std::lock_guard lock(mutex_);
    if (current_->cutAfterAnswer) {
      shutdown(current_->fd, SHUT_RDWR);
      current_->cut = true;
    }
    current_->deadline = Clock::now() + header_;
  }
  /// Ends the connection once its answer is written: what is left of its body is never read.
  void CutAfterAnswer() {
    if (!active_) return;
    std::lock_guard lock(mutex_);
    current_->cutAfterAnswer = true;
  }
  int Count() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(open_.size());
  }
  /// Connections refused for their address's limit, since the start.
  uint64_t Refused() {
    std::lock_guard lock(mutex_);
    return refused_;
  }

 private:
  static Clock::duration Seconds(double s) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
  }
  void Set(Clock::time_point deadline) {
    if (!active_) return;
    std::lock_guard lock(mutex_);
    current_->deadline = deadline;
  }
  void Watch() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      wake_.wait_for(lock, std::chrono::milliseconds(50));
      const Clock::time_point now = Clock::now();
      for (Connection& c : open_)
        if (!c.cut && c.deadline <= now) {
          shutdown(c.fd, SHUT_RDWR);
          c.cut = true;
        }
    }
  }

  const int perAddress_;
  const Clock::duration header_, body_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  uint64_t refused_ = 0;
  std::list<Connection> open_;
  std::unordered_map<std::string, int> perGroup_;
  // The calling thread's connection: the library serves a connection's requests on one thread.
  static thread_local std::list<Connection>::iterator current_;
  static thread_local bool active_;
  std::thread watchdog_;
};

thread_local std::list<ScoreServer::Connections::Connection>::iterator ScoreServer::Connections::current_;
thread_local bool ScoreServer::Connections::active_ = false;

// Board answers as sent, for a while: most requests are reads of the same few boards, and each
// answer otherwise costs a query and a JSON text of up to 100 lines. An accepted run here renews them;
// one accepted by another server (on the same Redis) shows within the time they are kept.
struct ScoreServer::BoardCache {
  using Clock = std::chrono::steady_clock;
  struct Entry {
    Clock::time_point made;
    uint64_t generation = 0;
    std::string body;
  };
  std::mutex mutex;
  uint64_t generation = 0;
  std::map<std::pair<std::string, int>, Entry> entries;

  std::optional<std::string> Find(const std::string& mode, int limit, Clock::duration keep) {
    std::lock_guard lock(mutex);
    auto it = entries.find({mode, limit});
    if (it == entries.end() || it->second.generation != generation || Clock::now() - it->second.made > keep)
      return std::nullopt;
    return it->second.body;
  }
  void Keep(const std::string& mode, int limit, uint64_t madeIn, std::string body) {
    std::lock_guard lock(mutex);
    if (madeIn == generation) entries[{mode, limit}] = Entry{Clock::now(), madeIn, std::move(body)};
  }
  uint64_t Generation() {
    std::lock_guard lock(mutex);
    return generation;
  }
  void Renew() {
    std::lock_guard lock(mutex);
    ++generation;
  }
};

namespace {
// The library's own connection loop. 0.11.4 keeps it private and virtual; it is exported from the
// shared library, so the override below calls it by its symbol instead of through the vtable (which
// would call the override again).
extern "C" bool HttplibProcessAndCloseSocket(httplib::Server* server, int sock) __asm__(
    "_ZN7httplib6Server24process_and_close_socketEi");
}  // namespace

class ScoreServer::Http final : public httplib::Server {
 public:
  Http(Connections& connections, std::vector<std::string> unlimited)
      : connections_(connections), unlimited_(std::move(unlimited)) {}

 private:
  bool process_and_close_socket(int sock) override {
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    char text[INET6_ADDRSTRLEN] = "";
    if (getpeername(sock, reinterpret_cast<sockaddr*>(&peer), &len) == 0) {
      if (peer.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&peer)->sin_addr, text, sizeof text);
      else if (peer.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&peer)->sin6_addr, text, sizeof text);
    }
    const std::string address = text;
    // Headers and body go out in two writes: without this the second waits for the first's ack.
    const int one = 1;
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const bool limited = std::find(unlimited_.begin(), unlimited_.end(), address) == unlimited_.end();
    if (!connections_.Open(sock, RequestChecks::AddressGroup(address), limited)) {
      static const std::string kBusy = [] {
        const std::string body = R"({"error":"too many connections"})";
        return "HTTP/1.1 429 Too Many Requests\r\nContent-Type: application/json\r\nRetry-After: 1\r\n"
               "Connection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
      }();
      [[maybe_unused]] const ssize_t sent = send(sock, kBusy.data(), kBusy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      shutdown(sock, SHUT_RDWR);
      close(sock);
      return false;
    }
    struct Closing {
      Connections& c;
      ~Closing() { c.Close(); }
    } closing{connections_};
    return HttplibProcessAndCloseSocket(this, sock);
  }

  Connections& connections_;
  const std::vector<std::string> unlimited_;
};

ScoreServer::ScoreServer(ScoreStore& store, RunVerifier& verifier, Settings settings)
    : store_(store),
      verifier_(verifier),
      settings_(std::move(settings)),
      metrics_(settings_.metrics ? settings_.metrics : std::make_shared<Metrics>()),
      byAddress_(settings_.addressPerSecond, settings_.addressBurst),
      runsByPlayer_(settings_.playerRunsPerSecond, settings_.playerRunsBurst),
      replayByPlayer_(settings_.playerReplayPerSecond, settings_.playerReplayBurst),
      replayByAddress_(settings_.addressReplayPerSecond, settings_.addressReplayBurst),
      boards_(std::make_unique<BoardCache>()),
      connections_(std::make_unique<Connections>(settings_)),
      http_(std::make_unique<Http>(*connections_, settings_.trustedProxies)) {
  if (!settings_.today) settings_.today = &UtcToday;
  if (!settings_.now) settings_.now = &UnixNow;
  if (settings_.ticketSecret.empty()) settings_.ticketSecret = TicketSecret::Fresh().value_or(std::string());
  const int threads = std::max(2, settings_.threads);
  http_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  http_->set_payload_max_length(settings_.maxBodyBytes);
  http_->set_read_timeout(10, 0);
  http_->set_write_timeout(10, 0);
  // Each open connection holds an HTTP thread while it idles: keep that short.
  http_->set_keep_alive_timeout(settings_.keepAliveSeconds);
  http_->set_keep_alive_max_count(1000);
  http_->set_tcp_nodelay(true);
  // Address reuse, so a restart need not wait out the old connections, and a note of the listening
  // socket, whose backlog is set after it listens (the library asks for 5). Not the library's own
  // options: they share the port too (SO_REUSEPORT), so a second server on it would start without a
  // word and take half of the first one's connections.
  http_->set_socket_options([this](int sock) {
    const int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listenSocket_ = sock;
  });
  http_->set_logger([this](const httplib::Request&, const httplib::Response&) { connections_->Answered(); });
  Routes();
  MetricsRoute();
}

ScoreServer::~ScoreServer() {
  Stop();
  // The registry may outlive this server: what it reads from here goes first.
  for (const char* read : {"hm_scores_connections_refused_total", "hm_scores_queue_depth", "hm_scores_queue_oldest_seconds",
                           "hm_scores_connections", "hm_scores_stream_depth", "hm_scores_stream_oldest_seconds",
                           "hm_scores_stream_parked"})
    metrics_->Drop(read);
  http_.reset();
  connections_.reset();
}

int ScoreServer::Bind(const std::string& host, int port) {
  const int bound = port == 0 ? http_->bind_to_any_port(host) : (http_->bind_to_port(host, port) ? port : -1);
  // A burst of new connections waits in the system's queue instead of being dropped and retried.
  if (bound > 0 && listenSocket_ >= 0) ::listen(listenSocket_, std::max(16, settings_.listenBacklog));
  return bound;
}

void ScoreServer::Serve() { http_->listen_after_bind(); }

void ScoreServer::Stop() {
  if (http_) http_->stop();
}

bool ScoreServer::Loopback(const std::string& host) {
  if (host == "localhost") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

std::string ScoreServer::UtcToday() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  // gmtime_r fills the local tm, where gmtime would share one static buffer between the HTTP
  // threads that ask for the day.
  gmtime_r(&now, &tm);
  char day[16];
  std::strftime(day, sizeof day, "%Y-%m-%d", &tm);
  return day;
}

int64_t ScoreServer::UnixNow() { return static_cast<int64_t>(std::time(nullptr)); }

void ScoreServer::Routes() {
  httplib::Server& s = *http_;
  auto allowedOrigin = [this](const httplib::Request& req) -> std::string {
    const std::string origin = req.get_header_value("Origin");
    for (const auto& o : settings_.corsOrigins)
      if (!origin.empty() && origin == o) return origin;
    return "";
  };

  // Before any route: the address's rate, and the browser's preflight for the configured origins only.
  // The address a request counts against (an IPv6 /64 as one).
  auto addressOf = [this](const httplib::Request& req) {
    // A proxy appends its own hop to the last of the headers it passes on.
    const size_t forwards = req.get_header_value_count("X-Forwarded-For");
    const std::string forwarded = forwards ? req.get_header_value("X-Forwarded-For", forwards - 1) : std::string();
    const std::string address = RequestChecks::ClientAddress(req.remote_addr, forwarded, settings_.trustedProxies);
    return "addr:" + RequestChecks::AddressGroup(address);
  };
  s.set_pre_routing_handler([this, allowedOrigin, addressOf](const httplib::Request& req, httplib::Response& res) {
    if (int wait = byAddress_.Take(addressOf(req), RateLimiter::Clock::now())) {
      metrics_->Count("hm_scores_rate_limited_total", {{"limit", "address"}});
      res.set_header("Retry-After", std::to_string(wait));
      Fail(res, 429, "rate limited");
      return httplib::Server::HandlerResponse::Handled;
    }
    const bool post = req.method == "POST";
    connections_->HeadersRead(post);
    if (post) {
      // A form on any page may POST to the server without asking; only a script allowed by CORS can
      // send JSON, so a write must say it is JSON.
      if (!JsonContent(req)) {
        connections_->CutAfterAnswer();
        Fail(res, 415, "wants Content-Type: application/json");
        return httplib::Server::HandlerResponse::Handled;
      }
      // Refused before a byte of it is read (the library would read a sized body to its end first).
      const std::string length = req.get_header_value("Content-Length");
      if (!length.empty() && (length.size() > 18 || std::strtoull(length.c_str(), nullptr, 10) > settings_.maxBodyBytes)) {
        connections_->CutAfterAnswer();
        Fail(res, 413, "body too large");
        return httplib::Server::HandlerResponse::Handled;
      }
    }
    if (req.method == "OPTIONS") {
      const std::string origin = allowedOrigin(req);
      if (origin.empty()) {
        Fail(res, 403, "origin not allowed");
      } else {
        res.status = 204;
        res.set_header("Access-Control-Allow-Origin", origin);
        res.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
        res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
        res.set_header("Access-Control-Max-Age", "600");
        res.set_header("Vary", "Origin");
      }
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  s.set_post_routing_handler([allowedOrigin](const httplib::Request& req, httplib::Response& res) {
    const std::string origin = allowedOrigin(req);
    if (!origin.empty() && !res.has_header("Access-Control-Allow-Origin")) {
      res.set_header("Access-Control-Allow-Origin", origin);
      res.set_header("Vary", "Origin");
    }
  });
  // Whatever httplib answers by itself (413, 404, 400) gets the API's error body too.
  s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) Fail(res, res.status, Reason(res.status));
  });

  // A store that cannot be reached (Redis down) answers 503: the client keeps its run and sends it later.
  s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr e) {
    std::string what = "unknown";
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      what = x.what();
    } catch (...) {
    }
    std::fprintf(stderr, "hollowmere-scores: %s\n", what.c_str());
    res.set_header("Retry-After", "30");
    Fail(res, 503, "store unavailable");
  });

  // The player behind a request's bearer token, or nullopt (and a 401 answered).
  auto player = [this](const httplib::Request& req, httplib::Response& res) -> std::optional<std::string> {
    const std::string auth = req.get_header_value("Authorization");
    constexpr std::string_view kBearer = "Bearer ";
    std::optional<std::string> name;
    if (auth.size() > kBearer.size() && auth.compare(0, kBearer.size(), kBearer) == 0 &&
        PlayerToken::WellFormed(std::string_view(auth).substr(kBearer.size())))
      name = store_.PlayerByToken(PlayerToken::Hash(std::string_view(auth).substr(kBearer.size())));
    if (!name) {
      Fail(res, 401, "bad token");
    } else if (store_.Blocked(*name)) {
      Fail(res, 403, "player blocked");
      name.reset();
    }
    return name;
  };

  s.Get("/v1/health", [this](const httplib::Request&, httplib::Response& res) {
    const auto [replaying, waiting] = verifier_.Load();
    // A store that cannot take a run answers 503, so a balancer sends players elsewhere.
    const std::string problem = store_.Problem();
    json body{{"ok", problem.empty()}, {"store", store_.Kind()}, {"refused", store_.Refusals()},
              {"replaying", replaying}, {"waiting", waiting}, {"connections", connections_->Count()}};
    if (!problem.empty()) body["problem"] = problem;
    if (settings_.queue) body["queued"] = settings_.queue->Depth();  // a front replays nothing itself
    Answer(res, problem.empty() ? 200 : 503, body);
  });

  // A write's body, read here whether it comes sized or chunked: the library holds only a sized one to
  // the limit, and would read a chunked one of any size into memory.
  using Write = std::function<void(const httplib::Request&, httplib::Response&, const std::string&)>;
  auto post = [this, &s](const char* pattern, Write handler) {
    s.Post(pattern, [this, handler](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& read) {
      std::string text;
      bool over = false;
      const bool whole = read([&](const char* data, size_t n) {
        if (text.size() + n > settings_.maxBodyBytes) {
          over = true;
          return false;
        }
        text.append(data, n);
        return true;
      });
      if (!whole) {
        // What is left of the body is never read: the connection ends with this answer.
        connections_->CutAfterAnswer();
        if (over || res.status == 413) return Fail(res, 413, "body too large");
        return Fail(res, 400, "the body could not be read");
      }
      connections_->BodyRead();
      handler(req, res, text);
    });
  };

  post("/v1/players", [this](const httplib::Request&, httplib::Response& res, const std::string& text) {
    auto body = ObjectBody(text, res);
    if (!body) return;
    const std::string* given = StringField(*body, "name");
    std::optional<std::string> name = given ? RequestChecks::Name(*given) : std::nullopt;
    if (!name) return Fail(res, 400, "bad name");
    std::optional<std::string> token = PlayerToken::New();
    if (!token) return Fail(res, 500, "no randomness");
    if (!store_.CreatePlayer(*name, PlayerToken::Hash(*token), settings_.today()))
      return Fail(res, 409, "name taken");
    Answer(res, 201, {{"name", *name}, {"token", *token}});
  });

  // Tickets, each for one run of the player's in one mode: its seed comes from the id through the secret,
  // so no player chooses the staircase they play.
  post("/v1/tickets", [this, player](const httplib::Request& req, httplib::Response& res, const std::string& text) {
    std::optional<std::string> name = player(req, res);
    if (!name) return;
    auto body = ObjectBody(text, res);
    if (!body) return;
    const std::string* mode = StringField(*body, "mode");
    if (!mode || !RequestChecks::Mode(*mode)) return Fail(res, 400, "bad mode");
    int64_t count = 1;
    if (auto c = body->find("count"); c != body->end()) {
      if (!c->is_number_integer() || c->get<int64_t>() < 1 || c->get<int64_t>() > settings_.ticketsPerRequest)
        return Fail(res, 400, "count wants 1 to " + std::to_string(settings_.ticketsPerRequest));
      count = c->get<int64_t>();
    }
    if (int wait = runsByPlayer_.Take("tickets:" + NameKey(*name), RateLimiter::Clock::now())) {
      res.set_header("Retry-After", std::to_string(wait));
      return Fail(res, 429, "rate limited");
    }
    if (settings_.ticketSecret.empty()) return Fail(res, 500, "no randomness");
    const int64_t now = settings_.now();
    // The day's staircase: one ticket of the player's own for today's seed, which every player gets alike.
    if (auto d = body->find("day"); d != body->end()) {
      if (!d->is_boolean()) return Fail(res, 400, "day wants true or false");
      if (d->get<bool>()) {
        const std::string day = DayStaircase::DayOf(now);
        const int64_t ends = *DayStaircase::StartOf(day) + DayStaircase::kDaySeconds;
        // The first day's ticket of a new day lets the boards of days no longer kept go.
        {
          std::unique_lock lock(forgetting_, std::try_to_lock);
          if (lock.owns_lock() && forgotten_ != day) {
            store_.ForgetDayBoards(DayStaircase::DayOf(ends - DayStaircase::kDaysKept * DayStaircase::kDaySeconds));
            forgotten_ = day;
          }
        }
        std::optional<std::string> id = TicketSecret::NewId();
        if (!id) return Fail(res, 500, "no randomness");
        const Ticket t{*id, "", DayStaircase::Board(*mode, day), DayStaircase::Seed(settings_.ticketSecret, *mode, day),
                       now, ends + settings_.dayGraceSeconds, ""};
        store_.IssueTickets(*name, {t}, settings_.ticketsHeld, now);
        json list = json::array();
        list.push_back({{"id", t.id}, {"mode", *mode}, {"day", day}, {"seed", std::to_string(t.seed)},
                        {"issued", t.issued}, {"expires", t.expires}, {"ends", ends},
                        {"grace_seconds", settings_.dayGraceSeconds}});
        return Answer(res, 201, {{"tickets", std::move(list)}});
      }
    }
    std::vector<Ticket> tickets;
    for (int64_t i = 0; i < std::min<int64_t>(count, settings_.ticketsHeld); ++i) {
      std::optional<std::string> id = TicketSecret::NewId();
      if (!id) return Fail(res, 500, "no randomness");
      tickets.push_back(Ticket{*id, "", *mode, TicketSecret::SeedOf(settings_.ticketSecret, *id), now,
                               now + settings_.ticketSeconds, ""});
    }
    store_.IssueTickets(*name, tickets, settings_.ticketsHeld, now);
    json list = json::array();
    // The seed as text: a page's script reads numbers as doubles, which hold 53 bits of its 63.
    for (const Ticket& t : tickets)
      list.push_back({{"id", t.id}, {"mode", t.mode}, {"seed", std::to_string(t.seed)}, {"issued", t.issued}, {"expires", t.expires}});
    Answer(res, 201, {{"tickets", std::move(list)}});
  });

  post("/v1/runs", [this, player, addressOf](const httplib::Request& req, httplib::Response& res, const std::string& text) {
    std::optional<std::string> name = player(req, res);
    if (!name) return;
    auto body = ObjectBody(text, res);
    if (!body) return;
    const std::string* runId = StringField(*body, "run_id");
    const std::string* mode = StringField(*body, "mode");
    const std::string* replay = StringField(*body, "replay");
    auto claimed = body->find("claimed_score");
    if (!runId || !RequestChecks::RunId(*runId)) return Fail(res, 400, "bad run_id");
    if (!mode || !RequestChecks::Mode(*mode)) return Fail(res, 400, "bad mode");
    if (claimed == body->end() || !claimed->is_number_integer() || claimed->get<int64_t>() < 0)
      return Fail(res, 400, "bad claimed_score");
    if (!replay) return Fail(res, 400, "no replay");
    auto answer = [&](const RunAnswer& a) {
      metrics_->Count("hm_scores_verdicts_total", {{"verdict", "accepted"}, {"reason", a.duplicate ? "duplicate" : "new"}});
      Answer(res, 200, {{"accepted", true}, {"score", a.score}, {"best", a.best}, {"rank", a.rank}, {"duplicate", a.duplicate}});
    };
    // A refusal is for good (the client drops the run): each has a reason of its own, counted under it.
    auto refuse = [&](const std::string& reason, const std::string& detail = "") {
      metrics_->Count("hm_scores_verdicts_total", {{"verdict", "refused"}, {"reason", reason}});
      store_.CountRefusal(reason);
      json body{{"accepted", false}, {"reason", reason}};
      if (!detail.empty()) body["detail"] = detail;
      Answer(res, 422, body);
    };
    // Not decided, by the server's fault: the client keeps the run and sends it again.
    auto later = [&](const std::string& error, int seconds) {
      metrics_->Count("hm_scores_verdicts_total", {{"verdict", "undecided"}, {"reason", error}});
      res.set_header("Retry-After", std::to_string(seconds));
      Fail(res, 503, error);
    };
    // What was sent under the id: a resend must be the same run, not another under an id seen before.
    const TokenHash hash = PlayerToken::Hash(*mode + "\n" + std::to_string(claimed->get<int64_t>()) + "\n" + *replay);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string digest;
    for (uint8_t b : hash) (digest += kHex[b >> 4]) += kHex[b & 15];
    auto answerOrConflict = [&](const RunAnswer& a) {
      if (!a.digest.empty() && a.digest != digest) {
        metrics_->Count("hm_scores_verdicts_total", {{"verdict", "refused"}, {"reason", "run id reused"}});
        store_.CountRefusal("run id reused");
        return Fail(res, 409, "run id reused");
      }
      answer(a);
    };
    // A resend (its answer was lost) is answered from the store without a second replay.
    if (auto seen = store_.FindRun(*name, *runId)) return answerOrConflict(*seen);
    if (int wait = runsByPlayer_.Take(NameKey(*name), RateLimiter::Clock::now())) {
      metrics_->Count("hm_scores_rate_limited_total", {{"limit", "player runs"}});
      res.set_header("Retry-After", std::to_string(wait));
      return Fail(res, 429, "rate limited");
    }
    // The header is read here first, so a recording of the wrong mode or beyond the frame budget costs
    // no replay.
    InputScript script;
    std::string why;
    if (!InputScript::Parse(*replay, script, why)) return refuse("replay unreadable", why);
    if (RunSettings::ModeName(script.mode) != *mode) return refuse("mode differs");
    if (script.FrameCount() > static_cast<uint64_t>(settings_.maxFrames)) return refuse("too many frames");
    // The run's ticket: this player's, of this mode, in date, not used by another run, and the seed it
    // was issued with. Checked before any replay, as the header is.
    const std::string* ticketId = StringField(*body, "ticket_id");
    if (!ticketId) return refuse("no ticket");
    if (!TicketSecret::WellFormed(*ticketId)) return refuse("ticket unknown");
    const std::optional<Ticket> ticket = store_.FindTicket(*ticketId);
    const int64_t now = settings_.now();
    if (auto why = TicketRefusal(ticket, NameKey(*name), *mode, *runId, script, now)) return refuse(*why);
    // The frames a run of its claim can take, so a recording that waits without end is refused unplayed.
    const uint64_t claimFrames = static_cast<uint64_t>(std::min<int64_t>(claimed->get<int64_t>(), RunSettings::kMaxFrames)) *
                                     static_cast<uint64_t>(std::max(0, settings_.framesPerStair)) +
                                 static_cast<uint64_t>(std::max(0, settings_.frameSlack));
    if (script.FrameCount() > claimFrames)
      return refuse("too many frames for the score",
                    std::to_string(script.FrameCount()) + " frames where a run of " + std::to_string(claimed->get<int64_t>()) +
                        " stairs takes at most " + std::to_string(claimFrames));
    if (script.start) {
      const std::string problem = RunRecorder::StartProblem(*script.start, GameTuning::Default().physicsStep);
      if (!problem.empty()) return refuse("start out of range", problem);
    }
    // Replay time is budgeted per player and per address: checked before the run waits for a worker, and
    // charged with what its worker used, so the sender of costly recordings waits, not the others.
    const double estimate = static_cast<double>(script.FrameCount()) * settings_.replaySecondsPerFrame;
    const std::string address = addressOf(req);
    const std::string playerKey = NameKey(*name);
    if (int wait = replayByPlayer_.Reserve(playerKey, estimate, ReplayBudget::Clock::now())) {
      metrics_->Count("hm_scores_rate_limited_total", {{"limit", "replay budget"}});
      res.set_header("Retry-After", std::to_string(wait));
      return Fail(res, 429, "replay budget spent");
    }
    if (int wait = replayByAddress_.Reserve(address, estimate, ReplayBudget::Clock::now())) {
      replayByPlayer_.Settle(playerKey, estimate, 0, ReplayBudget::Clock::now());
      metrics_->Count("hm_scores_rate_limited_total", {{"limit", "replay budget"}});
      res.set_header("Retry-After", std::to_string(wait));
      return Fail(res, 429, "replay budget spent");
    }
    if (settings_.queue) {
      // Stateless: the run goes to the verifiers through the queue (every check above was made here, as
      // they need no replay), and its verdict is the answer. The verifier marks the ticket used as it
      // records the run, and reports the CPU time its worker used, which settles the budgets here.
      StreamRun queued{"", *name, *mode, *runId, *replay, settings_.today(), digest, claimed->get<int64_t>(), 0, *ticketId};
      std::optional<QueueVerdict> verdict;
      const auto sent = std::chrono::steady_clock::now();
      {
        Metrics::Waiting pending(*metrics_, "verdict");
        verdict = settings_.queue->SubmitAndAwait(
            queued, std::chrono::milliseconds(static_cast<int64_t>(settings_.queueWaitSeconds * 1000)));
      }
      // No verdict in time: the run is still costing a verifier, so the sender keeps paying the
      // estimate. A verdict the server did not decide (503) costs nothing.
      const double used = !verdict ? estimate : verdict->status == 503 ? 0 : verdict->cpuSeconds;
      replayByPlayer_.Settle(playerKey, estimate, used, ReplayBudget::Clock::now());
      replayByAddress_.Settle(address, estimate, used, ReplayBudget::Clock::now());
      if (!verdict) return later("still verifying", 2);
      metrics_->Observe("hm_scores_verdict_seconds", {}, std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count());
      json body = json::parse(verdict->body, nullptr, false);
      if (verdict->status == 200) {
        metrics_->Count("hm_scores_verdicts_total", {{"verdict", "accepted"}, {"reason", body.value("duplicate", false) ? "duplicate" : "new"}});
        boards_->Renew();
      } else if (verdict->status == 503) {
        return later(body.value("error", "busy"), std::max(1, verdict->retryAfter));
      } else {
        metrics_->Count("hm_scores_verdicts_total",
                        {{"verdict", "refused"}, {"reason", body.value("reason", body.value("error", "refused"))}});
      }
      return Answer(res, verdict->status, body);
    }
    const auto asked = std::chrono::steady_clock::now();
    std::optional<VerifyOutcome> run;
    {
      Metrics::Waiting pending(*metrics_, "verdict");
      run = verifier_.Verify(*replay);
    }
    // A run the server did not decide costs nothing; a decided one costs what its worker used.
    const bool decided = run && (run->kind == VerifyOutcome::Kind::Replayed || run->kind == VerifyOutcome::Kind::BadReplay ||
                                 run->kind == VerifyOutcome::Kind::TooLong);
    const double used = decided ? run->cpuSeconds : 0;
    replayByPlayer_.Settle(playerKey, estimate, used, ReplayBudget::Clock::now());
    replayByAddress_.Settle(address, estimate, used, ReplayBudget::Clock::now());
    if (!run) return later("busy", 5);
    metrics_->Observe("hm_scores_verdict_seconds", {}, std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
    if (run->replaySeconds > 0) metrics_->Observe("hm_scores_replay_seconds", {}, run->replaySeconds);
    switch (run->kind) {
      case VerifyOutcome::Kind::BadReplay: return refuse("replay unreadable", run->why);
      case VerifyOutcome::Kind::TooLong: return refuse("over the time budget");
      case VerifyOutcome::Kind::Failed:
        std::fprintf(stderr, "hollowmere-scores: run %s of %s undecided: %s\n", runId->c_str(), name->c_str(), run->why.c_str());
        return later("verifier failed", 5);
      case VerifyOutcome::Kind::Stopped: return later("shutting down", 5);
      case VerifyOutcome::Kind::Replayed: break;
    }
    if (!run->finished) return refuse("unfinished");
    // The run ended before its input did: the recording is not of this run.
    if (static_cast<uint64_t>(run->frames) != script.FrameCount()) return refuse("input after the end");
    if (run->score != claimed->get<int64_t>()) return refuse("score differs");
    // A day's run counts on the day's board only (its staircase is known to all and may be tried again
    // and again), and leaves its ticket unused for the next run.
    std::string dayMode, day;
    const bool dayRun = DayStaircase::Split(ticket->mode, dayMode, day);
    const std::optional<RunAnswer> recorded =
        store_.SubmitTicketRun(*name, dayRun ? ticket->mode : *mode, *runId, dayRun ? "" : *ticketId, run->score,
                               settings_.today(), digest);
    // Its ticket went to another run (or was withdrawn) while this one replayed.
    if (!recorded) return refuse(store_.FindTicket(*ticketId) ? "ticket used" : "ticket unknown");
    const RunAnswer accepted = *recorded;
    // Recordings are kept for the mode's own board: a day's best is not a row of it, and its board goes
    // after a week.
    if (!dayRun && !accepted.duplicate && accepted.digest == digest && accepted.best == run->score)
      KeepBoardRecording(*name, *mode, *runId, run->score, *replay);
    boards_->Renew();
    // The hundred-point achievements come from verified runs only: progress is the run's share of 100.
    if (!accepted.duplicate && accepted.digest == digest) {
      const char* id = *mode == "classic" ? AppConfig::kClassic100Achievement : AppConfig::kHardcore100Achievement;
      if (run->score > 0) store_.RaiseAchievement(*name, id, std::min(100.0, static_cast<double>(run->score)), settings_.today());
      // The rift's, from a rift entry the replay itself saw.
      if (run->rifts > 0) store_.RaiseAchievement(*name, AppConfig::kRiftAchievement, 100, settings_.today());
    }
    answerOrConflict(accepted);
  });

  s.Get(R"(/v1/leaderboards/([a-z]+))", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string mode = req.matches[1];
    if (!RequestChecks::Mode(mode)) return Fail(res, 404, "no such mode");
    int limit = 10;
    if (req.has_param("limit")) {
      const std::string text = req.get_param_value("limit");
      if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos ||
          (limit = std::stoi(text)) < 1 || limit > 100)
        return Fail(res, 400, "limit wants 1 to 100");
    }
    const auto keep = std::chrono::duration_cast<BoardCache::Clock::duration>(
        std::chrono::duration<double>(settings_.boardCacheSeconds));
    if (auto kept = boards_->Find(mode, limit, keep)) return res.set_content(*kept, "application/json");
    const uint64_t generation = boards_->Generation();
    json entries = json::array();
    const std::vector<ScoreEntry> top = store_.Top(mode, limit);
    // Each row names its run where its recording is kept, for a client to watch.
    std::map<std::string, std::string> kept;
    if (!top.empty())
      for (const KeptRecording& r : store_.Recordings(mode)) kept[NameKey(r.name)] = r.runId;
    for (const ScoreEntry& e : top) {
      entries.push_back(EntryJson(e));
      if (auto it = kept.find(NameKey(e.name)); it != kept.end()) entries.back()["run_id"] = it->second;
    }
    Answer(res, 200, {{"mode", mode}, {"entries", std::move(entries)}});
    if (settings_.boardCacheSeconds > 0) boards_->Keep(mode, limit, generation, res.body);
  });

  // A day's board: today's and the six days' before it can be read.
  s.Get(R"(/v1/boards/([a-z]+)/day/([0-9-]+))", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string mode = req.matches[1];
    const std::string day = req.matches[2];
    if (!RequestChecks::Mode(mode)) return Fail(res, 404, "no such mode");
    const std::optional<int64_t> start = DayStaircase::StartOf(day);
    if (!start) return Fail(res, 400, "day wants YYYY-MM-DD");
    const int64_t today = *DayStaircase::StartOf(DayStaircase::DayOf(settings_.now()));
    if (*start > today) return Fail(res, 404, "day not begun");
    if (*start <= today - DayStaircase::kDaysKept * DayStaircase::kDaySeconds) return Fail(res, 404, "day not kept");
    int limit = 10;
    if (req.has_param("limit")) {
      const std::string text = req.get_param_value("limit");
      if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos ||
          (limit = std::stoi(text)) < 1 || limit > 100)
        return Fail(res, 400, "limit wants 1 to 100");
    }
    const std::string board = DayStaircase::Board(mode, day);
    const auto keep = std::chrono::duration_cast<BoardCache::Clock::duration>(
        std::chrono::duration<double>(settings_.boardCacheSeconds));
    if (auto kept = boards_->Find(board, limit, keep)) return res.set_content(*kept, "application/json");
    const uint64_t generation = boards_->Generation();
    json entries = json::array();
    for (const ScoreEntry& e : store_.Top(board, limit)) entries.push_back(EntryJson(e));
    Answer(res, 200, {{"mode", mode}, {"day", day}, {"entries", std::move(entries)}});
    if (settings_.boardCacheSeconds > 0) boards_->Keep(board, limit, generation, res.body);
  });

  s.Get(R"(/v1/players/([^/]+)/best)", [this](const httplib::Request& req, httplib::Response& res) {
    std::optional<std::string> name = RequestChecks::Name(req.matches[1].str());
    const std::string mode = req.has_param("mode") ? req.get_param_value("mode") : "classic";
    if (!name) return Fail(res, 400, "bad name");
    if (!RequestChecks::Mode(mode)) return Fail(res, 400, "bad mode");
    std::optional<ScoreEntry> best = store_.Best(*name, mode);
    if (!best) return Fail(res, 404, "no best");
    Answer(res, 200, {{"name", best->name}, {"mode", mode}, {"score", best->score}, {"rank", best->rank}, {"date", best->date}});
  });

  post("/v1/achievements", [this, player](const httplib::Request& req, httplib::Response& res, const std::string& text) {
    std::optional<std::string> name = player(req, res);
    if (!name) return;
    auto body = ObjectBody(text, res);
    if (!body) return;
    const std::string* id = StringField(*body, "id");
    auto progress = body->find("progress");
    if (!id || !RequestChecks::AchievementId(*id)) return Fail(res, 400, "bad id");
    if (progress == body->end() || !progress->is_number() || !std::isfinite(progress->get<double>()) ||
        progress->get<double>() < 0 || progress->get<double>() > 100)
      return Fail(res, 400, "progress wants 0 to 100");
    // Only the game's own achievements, and all of them are earned by verified runs (the hundred points
    // by a run's score, the rift by an entry seen in a replay), so what a client says of them is taken
    // as said and changes nothing.
    if (*id == AppConfig::kClassic100Achievement || *id == AppConfig::kHardcore100Achievement ||
        *id == AppConfig::kRiftAchievement)
      return Answer(res, 200, {{"ok", true}, {"from", "verified runs"}});
    Fail(res, 404, "no such achievement");
  });

  s.Get(R"(/v1/players/([^/]+)/achievements)", [this](const httplib::Request& req, httplib::Response& res) {
    std::optional<std::string> name = RequestChecks::Name(req.matches[1].str());
    if (!name) return Fail(res, 400, "bad name");
    json list = json::array();
    for (const AchievementEntry& a : store_.Achievements(*name))
      list.push_back({{"id", a.id}, {"progress", a.progress}, {"date", a.date}});
    Answer(res, 200, {{"achievements", std::move(list)}});
  });

  // A kept board run, for watching. A verified recording never changes under its id, so it may be kept
  // by any cache for good; the address's rate limits it as every request.
  s.Get(R"(/v1/runs/([^/]+)/recording)", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string runId = req.matches[1];
    if (!RequestChecks::RunId(runId)) return Fail(res, 404, "no such recording");
    std::optional<KeptRecording> r = store_.Recording(runId);
    if (!r || store_.Blocked(r->name)) return Fail(res, 404, "no such recording");
    const TokenHash hash = PlayerToken::Hash(r->replay);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string tag = "\"";
    for (size_t i = 0; i < 16; ++i) (tag += kHex[hash[i] >> 4]) += kHex[hash[i] & 15];
    tag += '"';
    res.set_header("ETag", tag);
    res.set_header("Cache-Control", "public, max-age=31536000, immutable");
    if (req.get_header_value("If-None-Match") == tag) {
      res.status = 304;
      return;
    }
    Answer(res, 200, {{"run_id", r->runId}, {"name", r->name}, {"mode", r->mode}, {"score", r->score}, {"replay", r->replay}});
  });
}

void ScoreServer::KeepBoardRecording(const std::string& name, const std::string& mode, const std::string& runId,
                                     int64_t score, const std::string& replay) {
  try {
    std::vector<KeptRecording> kept = store_.Recordings(mode);
    // Of equal scores the one reached first ranks first: its recording stays.
    for (const KeptRecording& r : kept)
      if (NameKey(r.name) == NameKey(name) && r.score >= score) return;
    store_.KeepRecording(KeptRecording{runId, name, mode, score, replay, static_cast<int64_t>(replay.size())});
    kept = store_.Recordings(mode);
    std::map<std::string, const KeptRecording*> byPlayer;
    for (const KeptRecording& r : kept) byPlayer[NameKey(r.name)] = &r;
    std::set<std::string> keep;
    int64_t bytes = 0;
    for (const ScoreEntry& e : store_.Top(mode, std::max(0, settings_.keptRecordings))) {
      auto it = byPlayer.find(NameKey(e.name));
      if (it == byPlayer.end()) continue;
      if (bytes + it->second->bytes > settings_.keptRecordingBytes) break;
      bytes += it->second->bytes;
      keep.insert(it->second->runId);
    }
    std::vector<std::string> forget;
    for (const KeptRecording& r : kept)
      if (!keep.count(r.runId)) forget.push_back(r.runId);
    if (!forget.empty()) store_.ForgetRecordings(forget);
  } catch (const StoreError& e) {
    std::fprintf(stderr, "hollowmere-scores: the recording of run %s not kept: %s\n", runId.c_str(), e.what());
  }
}

void ScoreServer::MetricsRoute() {
  Metrics& m = *metrics_;
  m.DeclareCounter("hm_scores_verdicts_total",
                   "Runs answered, by verdict (accepted, refused for good, undecided: 503) and reason");
  m.DeclareCounter("hm_scores_rate_limited_total", "Requests answered 429 by a rate limit, by limit");
  m.DeclareReadCounter("hm_scores_connections_refused_total",
                       "Connections refused for their address's limit of open connections",
                       [this] { return std::vector<std::pair<Metrics::Labels, double>>{{{}, double(connections_->Refused())}}; });
  // A replay of an honest run takes tens of milliseconds; the budget allows seconds.
  const std::vector<double> seconds{0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10, 30};
  m.DeclareHistogram("hm_scores_replay_seconds", "Time a worker took to replay one run", seconds);
  m.DeclareHistogram("hm_scores_verdict_seconds", "Time from a run's arrival at the verifier to its verdict, waiting included",
                     seconds);
  m.DeclareGauge("hm_scores_queue_depth", "Runs waiting for a worker, and runs being replayed", [this] {
    const auto [replaying, waiting] = verifier_.Load();
    return std::vector<std::pair<Metrics::Labels, double>>{{{{"state", "waiting"}}, double(waiting)},
                                                           {{{"state", "replaying"}}, double(replaying)}};
  });
  m.DeclareGauge("hm_scores_queue_oldest_seconds", "How long the run waiting longest for its verdict has waited", [this] {
    return std::vector<std::pair<Metrics::Labels, double>>{{{}, metrics_->OldestSeconds("verdict")}};
  });
  if (settings_.queue) {
    // The scaled layout's queue, as every front sees it (the same numbers from each).
    m.DeclareGauge("hm_scores_stream_depth", "Runs on the work queue not yet decided (waiting or held by a verifier)",
                   [this] { return std::vector<std::pair<Metrics::Labels, double>>{{{}, double(settings_.queue->Depth())}}; });
    m.DeclareGauge("hm_scores_stream_oldest_seconds", "Age of the oldest undecided run on the work queue",
                   [this] { return std::vector<std::pair<Metrics::Labels, double>>{{{}, settings_.queue->OldestSeconds()}}; });
    m.DeclareGauge("hm_scores_stream_parked", "Runs parked after failing on every try",
                   [this] { return std::vector<std::pair<Metrics::Labels, double>>{{{}, double(settings_.queue->Parked())}}; });
  }
  m.DeclareGauge("hm_scores_connections", "Open HTTP connections", [this] {
    return std::vector<std::pair<Metrics::Labels, double>>{{{}, double(connections_->Count())}};
  });

  // For the operator's scraper, not for players: loopback or a named address, and never a request that
  // came through a proxy (a proxy on this machine would make anyone's request look local).
  http_->Get("/metrics", [this](const httplib::Request& req, httplib::Response& res) {
    const bool named = std::find(settings_.metricsFrom.begin(), settings_.metricsFrom.end(), req.remote_addr) !=
                       settings_.metricsFrom.end();
    if (req.has_header("X-Forwarded-For") || !(Loopback(req.remote_addr) || named)) return Fail(res, 404, "not found");
    res.set_content(metrics_->Text(), Metrics::kContentType);
  });
}

}  // namespace hm
