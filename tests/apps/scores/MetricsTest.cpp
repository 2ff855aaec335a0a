// /metrics as a scraper reads it: the text format parsed line by line and checked for what a scraper
// refuses (a sample before its TYPE, a histogram whose buckets fall or whose +Inf differs from its
// count, labels that do not read back), then what the server counted.
#include <gtest/gtest.h>
#include <httplib.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "LocalScoreServer.h"
#include "Metrics.h"
#include "ShortRun.h"
#include "SqliteStore.h"
#include "TestSupport.h"
#include "TicketSecret.h"
#include "TimedStore.h"

namespace hm {
namespace {

using nlohmann::json;

// One sample line taken apart. The labels sit in a sorted map, so two samples compare equal
// whatever order their labels were written in.
struct Sample {
  std::string name;
  std::map<std::string, std::string> labels;
  double value = 0;
};

// The text exposition format, version 0.0.4: samples by family, or a failure saying which line is wrong.
struct Parsed {
  // Family name to its declared type. Parse also uses it as the record of what has been declared
  // so far.
  std::map<std::string, std::string> types;
  std::vector<Sample> samples;

  // Matches the name and the full label set, with no partial match. A sample that is absent gives
  // -1, so expecting 0 also proves that the sample was written.
  double Get(const std::string& name, const std::map<std::string, std::string>& labels = {}) const {
    for (const Sample& s : samples)
      if (s.name == name && s.labels == labels) return s.value;
    return -1;
  }
};

::testing::AssertionResult Parse(const std::string& text, Parsed& out) {
  size_t start = 0;
  int line = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // The format ends its last line with a newline too, so a text cut short is refused here.
    if (end == std::string::npos) return ::testing::AssertionFailure() << "the last line has no newline";
    const std::string l = text.substr(start, end - start);
    start = end + 1;
    ++line;
    if (l.rfind("# TYPE ", 0) == 0) {
      // The family starts at 7, just past "# TYPE ". With no second space, sp is npos and sp + 1
      // wraps to 0, so type becomes the whole line and fails the check below.
      const size_t sp = l.find(' ', 7);
      const std::string family = l.substr(7, sp - 7), type = l.substr(sp + 1);
      if (type != "counter" && type != "gauge" && type != "histogram")
        return ::testing::AssertionFailure() << "line " << line << ": type " << type;
      if (out.types.count(family)) return ::testing::AssertionFailure() << "line " << line << ": a second TYPE";
      out.types[family] = type;
      continue;
    }
    // HELP text is skipped unread. Other comments and blank lines are refused by the next check,
    // which is stricter than the format itself.
    if (l.rfind("# HELP ", 0) == 0) continue;
    if (l.empty() || l[0] == '#') return ::testing::AssertionFailure() << "line " << line << ": " << l;
    Sample s;
    size_t at = 0;
    while (at < l.size() && (std::isalnum(static_cast<unsigned char>(l[at])) || l[at] == '_' || l[at] == ':')) ++at;
    s.name = l.substr(0, at);
    if (s.name.empty()) return ::testing::AssertionFailure() << "line " << line << ": no name";
    if (at < l.size() && l[at] == '{') {
      ++at;
      // Each turn reads one key="value" pair and steps over the comma after it, if there is one.
      while (at < l.size() && l[at] != '}') {
        const size_t eq = l.find("=\"", at);
        if (eq == std::string::npos) return ::testing::AssertionFailure() << "line " << line << ": a label without a value";
        const std::string key = l.substr(at, eq - at);
        std::string value;
        at = eq + 2;
        for (; at < l.size() && l[at] != '"'; ++at) {
          // A backslash takes the next character with it, so an escaped quote does not end the
          // value. An escaped n becomes a newline; a quote or a backslash stands for itself.
          if (l[at] == '\\' && at + 1 < l.size()) {
            const char e = l[++at];
            value += e == 'n' ? '\n' : e;
          } else {
            value += l[at];
          }
        }
        if (at >= l.size()) return ::testing::AssertionFailure() << "line " << line << ": an unclosed label";
        s.labels[key] = value;
        ++at;
        if (at < l.size() && l[at] == ',') ++at;
      }
      if (at >= l.size()) return ::testing::AssertionFailure() << "line " << line << ": unclosed braces";
      ++at;
    }
    if (at >= l.size() || l[at] != ' ') return ::testing::AssertionFailure() << "line " << line << ": no value";
    const std::string value = l.substr(at + 1);
    char* rest = nullptr;
    // For +Inf strtod is not called and rest stays null, which is why the next line tests for +Inf
    // before it reads *rest.
    s.value = value == "+Inf" ? HUGE_VAL : std::strtod(value.c_str(), &rest);
    // Fails when no number was read, or when text follows it: "12 x" leaves rest at " x".
    if (value != "+Inf" && (rest == value.c_str() || *rest)) return ::testing::AssertionFailure() << "line " << line << ": value " << value;
    // A sample belongs to the family declared before it (a histogram's by its suffixes).
    std::string family = s.name;
    // A suffix is cut only while the name is not itself a declared family. So h_seconds_bucket
    // falls back to h_seconds, while a family declared with such an ending keeps its full name.
    for (const char* suffix : {"_bucket", "_sum", "_count"}) {
      const std::string x = suffix;
      if (!out.types.count(family) && family.size() > x.size() && family.compare(family.size() - x.size(), x.size(), x) == 0)
        family = family.substr(0, family.size() - x.size());
    }
    if (!out.types.count(family)) return ::testing::AssertionFailure() << "line " << line << ": " << s.name << " before its TYPE";
    out.samples.push_back(std::move(s));
  }
  // Every histogram: buckets that never fall, ending at +Inf with the count.
  for (const auto& [family, type] : out.types) {
    if (type != "histogram") continue;
    // Buckets grouped by their labels without "le", one list for each series, in the order the
    // text gave them. Sorting them here would hide a wrong order.
    std::map<std::map<std::string, std::string>, std::vector<std::pair<double, double>>> buckets;
    for (const Sample& s : out.samples)
      if (s.name == family + "_bucket") {
        auto labels = s.labels;
        const std::string le = labels["le"];
        labels.erase("le");
        buckets[labels].push_back({le == "+Inf" ? HUGE_VAL : std::stod(le), s.value});
      }
    for (const auto& [labels, list] : buckets) {
      // Bounds must strictly rise, while counts may stay level because each bucket includes those
      // below it: 2, 3, 3, 4 passes.
      for (size_t i = 1; i < list.size(); ++i)
        if (list[i].first <= list[i - 1].first || list[i].second < list[i - 1].second)
          return ::testing::AssertionFailure() << family << ": buckets out of order";
      if (list.empty() || list.back().first != HUGE_VAL) return ::testing::AssertionFailure() << family << ": no +Inf bucket";
      // A missing _count reads as -1 and so differs from a real bucket count.
      if (list.back().second != out.Get(family + "_count", labels))
        return ::testing::AssertionFailure() << family << ": +Inf differs from the count";
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(MetricsTest, CountersHistogramsAndGaugesReadBackAsTheyWereCounted) {
  Metrics m;
  // The newline must be escaped in the HELP line. Left raw, "of two lines" would parse as a sample
  // named "of" with the value "two lines" and be refused.
  m.DeclareCounter("c_total", "a counter\nof two lines");
  m.DeclareHistogram("h_seconds", "a histogram", {0.1, 1, 10});
  // A gauge is declared with a function that supplies its labels and values, so there is no later
  // call to set it.
  m.DeclareGauge("g", "a gauge", [] { return std::vector<std::pair<Metrics::Labels, double>>{{{{"k", "v"}}, 2.5}}; });
  // Quote, backslash and newline are the characters a label value must escape. This call adds 2
  // and the next adds the default 1, so the series reads 3.
  m.Count("c_total", {{"reason", "say \"no\"\\ twice\nhere"}}, 2);
  m.Count("c_total", {{"reason", "say \"no\"\\ twice\nhere"}});
  m.Count("c_total", {{"b", "2"}, {"a", "1"}});
  // Counting an undeclared name must leave no trace in the text: a sample without its TYPE would
  // make Parse fail below.
  m.Count("undeclared_total");
  // On a bound counts as within it, as the format's "le" says.
  for (double v : {0.05, 0.1, 0.5, 20.0}) m.Observe("h_seconds", {{"call", "top"}}, v);
  Parsed p;
  const std::string text = m.Text();
  ASSERT_TRUE(Parse(text, p)) << text;
  EXPECT_EQ(p.types["c_total"], "counter");
  EXPECT_EQ(p.types["h_seconds"], "histogram");
  EXPECT_EQ(p.types["g"], "gauge");
  EXPECT_EQ(p.types.count("undeclared_total"), 0u);
  EXPECT_EQ(p.Get("c_total", {{"reason", "say \"no\"\\ twice\nhere"}}), 3);
  EXPECT_EQ(p.Get("c_total", {{"a", "1"}, {"b", "2"}}), 1);
  EXPECT_EQ(p.Get("g", {{"k", "v"}}), 2.5);
  // Buckets are cumulative: 0.05 and 0.1 fall within 0.1, 0.5 joins them at 1, nothing is added at
  // 10, and 20 counts only under +Inf.
  EXPECT_EQ(p.Get("h_seconds_bucket", {{"call", "top"}, {"le", "0.1"}}), 2);
  EXPECT_EQ(p.Get("h_seconds_bucket", {{"call", "top"}, {"le", "1"}}), 3);
  EXPECT_EQ(p.Get("h_seconds_bucket", {{"call", "top"}, {"le", "10"}}), 3);
  EXPECT_EQ(p.Get("h_seconds_bucket", {{"call", "top"}, {"le", "+Inf"}}), 4);
  // The sum is 0.05 + 0.1 + 0.5 + 20, compared with a tolerance for floating-point rounding.
  EXPECT_DOUBLE_EQ(p.Get("h_seconds_sum", {{"call", "top"}}), 20.65);
  EXPECT_EQ(p.Get("h_seconds_count", {{"call", "top"}}), 4);
}

TEST(MetricsTest, TheOldestWaitingIsTheFirstStillInTheQueue) {
  Metrics m;
  EXPECT_EQ(m.OldestSeconds("q"), 0);
  // Enter returns an id, and Leave takes it back to say which entry is gone.
  const uint64_t first = m.Enter("q");
  const uint64_t second = m.Enter("q");
  // Just a lower bound, since hardly any time passes between entering and asking.
  EXPECT_GE(m.OldestSeconds("q"), 0);
  m.Leave("q", first);
  m.Leave("q", second);
  EXPECT_EQ(m.OldestSeconds("q"), 0) << "nothing waits";
}

struct MetricsServerTest : ::testing::Test, test::LocalScoreServer {
  void TearDown() override {
    // The server goes first, since its store was built over timedInner. In a test that never set
    // timedInner, the reset does nothing.
    Close();
    timedInner.reset();
  }
  httplib::Result Post(const std::string& path, const json& body, const std::string& token = "") {
    httplib::Headers h;
    // Without a token no Authorization header is sent, as for a signup.
    if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
    return client->Post(path.c_str(), h, body.dump(), "application/json");
  }
  // Uses EXPECT throughout because gtest's ASSERT macros need a function returning void. When no
  // response comes, the result is empty and its Get calls give -1.
  Parsed Scrape() {
    Parsed p;
    auto r = client->Get("/metrics");
    EXPECT_TRUE(r);
    if (!r) return p;
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->get_header_value("Content-Type"), Metrics::kContentType);
    EXPECT_TRUE(Parse(r->body, p)) << r->body;
    return p;
  }
  // Declared before timedInner, so the directory is destroyed after the store whose file it holds.
  test::TempDir dir;
  std::unique_ptr<ScoreStore> timedInner;
};

TEST_F(MetricsServerTest, VerdictsReplaysStoreCallsAndRefusalsAreCounted) {
  auto metrics = std::make_shared<Metrics>();
  timedInner = std::make_unique<SqliteStore>(dir.File("scores.sqlite"));
  ScoreServer::Settings s;
  s.metrics = metrics;
  // Three runs at once, then one more after 1000 seconds, so no token comes back while the test
  // runs.
  s.playerRunsBurst = 3;
  s.playerRunsPerSecond = 0.001;
  StartIn(dir, s, {}, std::make_unique<TimedStore>(*timedInner, *metrics));

  auto signup = Post("/v1/players", {{"name", "Ann"}});
  ASSERT_TRUE(signup);
  const std::string token = json::parse(signup->body).value("token", "");
  const InputScript& script = test::ShortClassicRun().script;
  const RunResult& result = test::ShortClassicRun().result;
  ASSERT_NE(result.ended, "timeout");
  // Each run id on a ticket of its own, put straight into the store behind the timing.
  std::map<std::string, std::string> tickets;
  auto run = [&](const char* id, int64_t claimed) {
    // The first use of an id creates an empty entry, which gets a ticket below. A resend finds
    // that ticket again and so carries the same body as before.
    std::string& ticket = tickets[id];
    if (ticket.empty()) {
      ticket = TicketSecret::NewId().value_or("");
      // Issued through timedInner and not through the server's TimedStore, so this call adds
      // nothing to the store timings checked below.
      timedInner->IssueTickets("Ann", {Ticket{ticket, "", "classic", script.seed, now - 3600, now + 86400, ""}}, 100, now);
    }
    return json{{"run_id", id}, {"mode", "classic"}, {"claimed_score", claimed}, {"replay", script.Serialize()},
                {"ticket_id", ticket}};
  };
  auto r = Post("/v1/runs", run("metrics-run-000000001", result.score), token);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200) << r->body;
  r = Post("/v1/runs", run("metrics-run-000000001", result.score), token);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200) << "a resend";
  // Claims one point more than the replay yields, which is refused as "score differs".
  r = Post("/v1/runs", run("metrics-run-000000002", result.score + 1), token);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 422);
  r = Post("/v1/runs", run("metrics-run-000000003", result.score), token);
  ASSERT_TRUE(r);
  // The fifth post but the fourth run id. Runs 1, 2 and 3 spent the burst of three, and the resend
  // took nothing from it.
  r = Post("/v1/runs", run("metrics-run-000000004", result.score), token);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 429) << "past the player's burst";

  Parsed p = Scrape();
  // Runs 1 and 3. The resend of run 1 is counted apart, under "duplicate".
  EXPECT_EQ(p.Get("hm_scores_verdicts_total", {{"verdict", "accepted"}, {"reason", "new"}}), 2);
  EXPECT_EQ(p.Get("hm_scores_verdicts_total", {{"verdict", "accepted"}, {"reason", "duplicate"}}), 1);
  EXPECT_EQ(p.Get("hm_scores_verdicts_total", {{"verdict", "refused"}, {"reason", "score differs"}}), 1);
  EXPECT_EQ(p.Get("hm_scores_rate_limited_total", {{"limit", "player runs"}}), 1);
  // Runs 1, 2 and 3. The resend is answered without a replay, and run 4 is turned away before one.
  EXPECT_EQ(p.Get("hm_scores_replay_seconds_count"), 3) << "three runs were replayed";
  EXPECT_GT(p.Get("hm_scores_replay_seconds_sum"), 0);
  EXPECT_EQ(p.Get("hm_scores_verdict_seconds_count"), 3);
  // Runs 1 and 3 again: the refused run 2 has its ticket looked up but is never submitted.
  EXPECT_EQ(p.Get("hm_scores_store_seconds_count", {{"call", "submit_ticket_run"}}), 2);
  EXPECT_EQ(p.Get("hm_scores_store_seconds_count", {{"call", "find_ticket"}}), 3) << "a resend is answered before";
  EXPECT_EQ(p.Get("hm_scores_store_seconds_count", {{"call", "create_player"}}), 1);
  EXPECT_EQ(p.Get("hm_scores_queue_depth", {{"state", "waiting"}}), 0);
  EXPECT_EQ(p.Get("hm_scores_queue_depth", {{"state", "replaying"}}), 0);
  EXPECT_EQ(p.Get("hm_scores_queue_oldest_seconds"), 0) << "nothing waits once every run is answered";
  // Checks the declaration alone, as nothing here makes the server refuse a connection. A missing
  // family would read as an empty type.
  EXPECT_EQ(p.types["hm_scores_connections_refused_total"], "counter");
  // At least the connection that carries this scrape is open.
  EXPECT_GE(p.Get("hm_scores_connections"), 1);
}

TEST_F(MetricsServerTest, ARequestThroughAProxyIsNotShownTheMetrics) {
  StartIn(dir);
  // The header names the loopback address itself, so its presence is what hides the page, not the
  // address in it.
  httplib::Headers forwarded{{"X-Forwarded-For", "127.0.0.1"}};
  auto r = client->Get("/metrics", forwarded);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 404) << "a proxy on this machine would make anyone's request local";
  // The same client without the header gets the page, which shows that the 404 came from the
  // header.
  r = client->Get("/metrics");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
}

}  // namespace
}  // namespace hm
