/*
 * Keeps metric samples in memory and renders them as Prometheus text on demand. Declaring a name
 * fixes its family's type; Count and Observe look the family up and drop the sample when it is
 * missing or of another type, so declaration has to come first. Labels become one sorted string
 * that serves both as the map key and as output. Text joins these stored samples with others
 * fetched through callbacks. Enter, Leave and OldestSeconds separately time waiting work by
 * ticket, under the same mutex.
 */
#include "Metrics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace hm {
namespace {

// A number as the format reads it: integers without a fraction, infinities by name.
std::string Number(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  char text[40];
  // Whole numbers below 1e15 are printed in full, because "%.9g" would turn 1234567891 into
  // 1.23456789e+09 and lose its last digit.
  if (v == std::floor(v) && std::fabs(v) < 1e15)
    std::snprintf(text, sizeof text, "%.0f", v);
  else
    std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

// Works character by character, so a backslash added here is not escaped again. `quote` is set for
// label values, which stand inside double quotes, and left off for help text.
std::string Escaped(const std::string& s, bool quote) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '"' && quote) out += "\\\"";
    else out += c;
  }
  return out;
}

// `labels` (the text between braces) with one more label after them.
std::string With(const std::string& labels, const std::string& name, const std::string& value) {
  // `value` goes in unescaped, which suits the bucket bounds passed by Text: number text or
  // "+Inf".
  const std::string one = name + "=\"" + value + "\"";
  return labels.empty() ? one : labels + "," + one;
}

std::string Braced(const std::string& labels) { return labels.empty() ? "" : "{" + labels + "}"; }

}  // namespace

std::string Metrics::LabelText(const Labels& labels) {
  // Sorting a copy makes the order of the caller's labels irrelevant: {b=2, a=1} and {a=1, b=2}
  // both give a="1",b="2" and so share one sample.
  Labels sorted = labels;
  std::sort(sorted.begin(), sorted.end());
  std::string out;
  for (const auto& [k, v] : sorted) {
    if (!out.empty()) out += ",";
    out += k + "=\"" + Escaped(v, true) + "\"";
  }
  return out;
}

void Metrics::DeclareCounter(const std::string& name, const std::string& help) {
  std::lock_guard lock(mutex_);
  // Declaring a name again reuses its entry, so counts already collected stay.
  Family& f = families_[name];
  f.type = Type::Counter;
  f.help = help;
}

void Metrics::DeclareHistogram(const std::string& name, const std::string& help, std::vector<double> bounds) {
  // Observe's binary search and the running totals in Text both depend on ascending bounds.
  std::sort(bounds.begin(), bounds.end());
  std::lock_guard lock(mutex_);
  Family& f = families_[name];
  f.type = Type::Histogram;
  f.help = help;
  f.bounds = std::move(bounds);
}

void Metrics::DeclareGauge(const std::string& name, const std::string& help,
                           std::function<std::vector<std::pair<Labels, double>>()> read) {
  std::lock_guard lock(mutex_);
  Family& f = families_[name];
  f.type = Type::Gauge;
  f.help = help;
  f.read = std::move(read);
}

void Metrics::DeclareReadCounter(const std::string& name, const std::string& help,
                                 std::function<std::vector<std::pair<Labels, double>>()> read) {
  std::lock_guard lock(mutex_);
  Family& f = families_[name];
  // Being of type Counter, the family also accepts Count; Text writes the stored samples first,
  // then the read ones.
  f.type = Type::Counter;
  f.help = help;
  f.read = std::move(read);
}

void Metrics::Drop(const std::string& name) {
  std::lock_guard lock(mutex_);
  families_.erase(name);
}

void Metrics::Count(const std::string& name, const Labels& labels, double by) {
  // The key is built before locking, which keeps string work out of the critical section.
  const std::string key = LabelText(labels);
  std::lock_guard lock(mutex_);
  auto it = families_.find(name);
  if (it == families_.end() || it->second.type != Type::Counter) return;
  it->second.counters[key] += by;
}

void Metrics::Observe(const std::string& name, const Labels& labels, double value) {
  const std::string key = LabelText(labels);
  std::lock_guard lock(mutex_);
  auto it = families_.find(name);
  if (it == families_.end() || it->second.type != Type::Histogram) return;
  Family& f = it->second;
  Histogram& h = f.histograms[key];
  // Buckets are allocated on a label set's first observation, with one extra slot for values above
  // the last bound.
  if (h.buckets.empty()) h.buckets.assign(f.bounds.size() + 1, 0);
  // Finds the first bound not less than the value, so bounds are inclusive: with 0.1, 0.5 and 1, a
  // value of 0.5 lands in slot 1 and 2 in the extra slot 3.
  const size_t at = static_cast<size_t>(std::lower_bound(f.bounds.begin(), f.bounds.end(), value) - f.bounds.begin());
  h.buckets[at] += 1;
  h.sum += value;
  h.count += 1;
}

double Metrics::Value(const std::string& name, const Labels& labels) {
  const std::string key = LabelText(labels);
  std::lock_guard lock(mutex_);
  auto it = families_.find(name);
  if (it == families_.end()) return 0;
  // Only stored counts are looked up; samples supplied by a read callback are not seen here.
  if (it->second.type == Type::Counter) {
    auto c = it->second.counters.find(key);
    return c == it->second.counters.end() ? 0 : c->second;
  }
  if (it->second.type == Type::Histogram) {
    auto h = it->second.histograms.find(key);
    return h == it->second.histograms.end() ? 0 : h->second.count;
  }
  return 0;
}

uint64_t Metrics::Enter(const std::string& queue) {
  std::lock_guard lock(mutex_);
  // One sequence serves all queues, and number and time are taken under the same lock, so ticket
  // order matches time order within a queue.
  const uint64_t ticket = ++nextTicket_;
  waiting_[queue][ticket] = std::chrono::steady_clock::now();
  return ticket;
}

void Metrics::Leave(const std::string& queue, uint64_t ticket) {
  std::lock_guard lock(mutex_);
  auto it = waiting_.find(queue);
  if (it != waiting_.end()) it->second.erase(ticket);
}

double Metrics::OldestSeconds(const std::string& queue) {
  std::lock_guard lock(mutex_);
  auto it = waiting_.find(queue);
  // Tickets rise with time, so the first one left is the oldest.
  if (it == waiting_.end() || it->second.empty()) return 0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - it->second.begin()->second).count();
}

std::string Metrics::Text() {
  // Gauges are read outside the lock: they ask other parts of the server, which may count here too.
  std::vector<std::pair<std::string, std::function<std::vector<std::pair<Labels, double>>()>>> gauges;
  {
    std::lock_guard lock(mutex_);
    // The callbacks are copied so they can run after the lock is released; the mutex is not
    // recursive, and a callback that called Count under it would deadlock.
    for (const auto& [name, f] : families_)
      if (f.read) gauges.emplace_back(name, f.read);
  }
  std::map<std::string, std::vector<std::pair<Labels, double>>> read;
  for (auto& [name, fn] : gauges) {
    // A source that cannot answer now (Redis out of reach) leaves its family without samples.
    try {
      read[name] = fn ? fn() : std::vector<std::pair<Labels, double>>{};
    } catch (const std::exception&) {
    }
  }

  std::string out;
  std::lock_guard lock(mutex_);
  for (const auto& [name, f] : families_) {
    out += "# HELP " + name + " " + Escaped(f.help, false) + "\n";
    switch (f.type) {
      case Type::Counter:
        out += "# TYPE " + name + " counter\n";
        for (const auto& [labels, v] : f.counters) out += name + Braced(labels) + " " + Number(v) + "\n";
        // A family whose callback failed, or that was declared after the copying above, gets an
        // empty list here and writes no read samples.
        for (const auto& [labels, v] : read[name]) out += name + Braced(LabelText(labels)) + " " + Number(v) + "\n";
        break;
      case Type::Gauge:
        out += "# TYPE " + name + " gauge\n";
        for (const auto& [labels, v] : read[name]) out += name + Braced(LabelText(labels)) + " " + Number(v) + "\n";
        break;
      case Type::Histogram:
        out += "# TYPE " + name + " histogram\n";
        for (const auto& [labels, h] : f.histograms) {
          double below = 0;
          for (size_t i = 0; i < h.buckets.size(); ++i) {
            // Stored buckets are separate counts but the format wants cumulative ones: 2, 3, 0, 1
            // is written as 2, 5, 5, 6, the last matching the count.
            below += h.buckets[i];
            const std::string le = i < f.bounds.size() ? Number(f.bounds[i]) : "+Inf";
            out += name + "_bucket" + Braced(With(labels, "le", le)) + " " + Number(below) + "\n";
          }
          out += name + "_sum" + Braced(labels) + " " + Number(h.sum) + "\n";
          out += name + "_count" + Braced(labels) + " " + Number(h.count) + "\n";
        }
        break;
    }
  }
  return out;
}

}  // namespace hm
