// The score server's counters, gauges and histograms, written out in the Prometheus text format for
// GET /metrics. Families are declared once with their help text; a sample is kept per set of labels.
// Safe to use from every HTTP thread at once (one lock: a sample costs a map lookup, far below a
// request's own cost).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace hm {

class Metrics {
 public:
  using Labels = std::vector<std::pair<std::string, std::string>>;

  /// A family of counters (only ever rising).
  void DeclareCounter(const std::string& name, const std::string& help);
  /// A family of histograms with these upper bounds (ascending; +Inf is added).
  void DeclareHistogram(const std::string& name, const std::string& help, std::vector<double> bounds);
  /// A gauge read when the metrics are written out: each call gives its samples with their labels.
  void DeclareGauge(const std::string& name, const std::string& help,
                    std::function<std::vector<std::pair<Labels, double>>()> read);

  /// A counter kept elsewhere, read when the metrics are written out.
  void DeclareReadCounter(const std::string& name, const std::string& help,
                          std::function<std::vector<std::pair<Labels, double>>()> read);

  /// Removes a family (a gauge whose source is going away).
  void Drop(const std::string& name);

  /// Adds `by` to the counter `name` with `labels` (a family not declared is ignored).
  void Count(const std::string& name, const Labels& labels = {}, double by = 1);
  /// Puts one observation into the histogram `name` with `labels`.
  void Observe(const std::string& name, const Labels& labels, double value);

  /// Every family in the text exposition format, version 0.0.4.
  std::string Text();

  /// The value of one counter, or of one histogram's count (0 when none), for tests and the load tool.
  double Value(const std::string& name, const Labels& labels = {});

  /// Work waiting in `queue` (runs awaiting their verdict): Enter when one starts waiting, Leave with
  /// what Enter gave when it is done; OldestSeconds is how long the one waiting longest has waited.
  uint64_t Enter(const std::string& queue);
  void Leave(const std::string& queue, uint64_t ticket);
  double OldestSeconds(const std::string& queue);
  /// Enter and Leave around a scope.
  class Waiting {
   public:
    Waiting(Metrics& m, std::string queue) : m_(m), queue_(std::move(queue)), ticket_(m.Enter(queue_)) {}
    ~Waiting() { m_.Leave(queue_, ticket_); }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;

   private:
    Metrics& m_;
    std::string queue_;
    uint64_t ticket_;
  };

  /// The content type of Text().
  static constexpr const char* kContentType = "text/plain; version=0.0.4; charset=utf-8";

 private:
  enum class Type { Counter, Histogram, Gauge };
  struct Histogram {
    std::vector<double> buckets;  // counts per bound, not cumulative
    double sum = 0;
    double count = 0;
  };
  struct Family {
    Type type = Type::Counter;
    std::string help;
    std::vector<double> bounds;
    std::map<std::string, double> counters;      // by the labels' text
    std::map<std::string, Histogram> histograms;  // by the labels' text
    std::function<std::vector<std::pair<Labels, double>>()> read;
  };
  static std::string LabelText(const Labels& labels);

  std::mutex mutex_;
  std::map<std::string, Family> families_;
  uint64_t nextTicket_ = 0;
  std::map<std::string, std::map<uint64_t, std::chrono::steady_clock::time_point>> waiting_;
};

}  // namespace hm
