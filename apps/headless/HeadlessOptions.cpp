#include "HeadlessOptions.h"

#include <cerrno>
#include <cstdlib>

namespace hm {
namespace {
bool ParseInt(const std::string& s, long long lo, long long hi, long long& out) {
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (errno || *end || v < lo || v > hi) return false;
  out = v;
  return true;
}
bool ParseFloat(const std::string& s, float lo, float hi, float& out) {
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  float v = std::strtof(s.c_str(), &end);
  if (errno || *end || !(v >= lo && v <= hi)) return false;
  out = v;
  return true;
}
}  // namespace

const char* HeadlessUsage() {
  return "usage: hollowmere-headless [--bot] [--mode classic|hardcore] [--runs N] [--seed N] [--frames N]\n"
         "                           [--dt SECONDS] [--record FILE] [--replay FILE] [--data-dir DIR] [--trace]\n"
         "Runs the game without a window at a fixed frame time. Without --bot it runs --frames frames and\n"
         "prints a JSON summary; with --bot the bot plays --runs runs (seeds --seed, --seed+1, ...), each up\n"
         "to --frames frames (default 36000), and a JSON line per run is printed. --record writes the\n"
         "first run's input; --replay plays a recording back exactly.\n";
}

HeadlessOptions ParseHeadlessOptions(const std::vector<std::string>& args) {
  HeadlessOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        o.error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    long long n = 0;
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--frames") {
      if (!value(v)) break;
      if (!ParseInt(v, 0, 100000000, n)) { o.error = "--frames wants a whole number >= 0"; break; }
      o.frames = static_cast<int>(n);
      o.framesGiven = true;
    } else if (a == "--dt") {
      if (!value(v)) break;
      if (!ParseFloat(v, 0.0001f, 1.0f, o.frameSeconds)) { o.error = "--dt wants seconds in [0.0001, 1]"; break; }
    } else if (a == "--seed") {
      if (!value(v)) break;
      if (!ParseInt(v, 0, INT64_MAX, n)) { o.error = "--seed wants a whole number >= 0"; break; }
      o.seed = static_cast<uint64_t>(n);
    } else if (a == "--trace") {
      o.trace = true;
    } else if (a == "--bot") {
      o.bot = true;
    } else if (a == "--mode") {
      if (!value(v)) break;
      if (v == "classic") o.mode = 0;
      else if (v == "hardcore") o.mode = 1;
      else { o.error = "--mode wants classic or hardcore"; break; }
    } else if (a == "--runs") {
      if (!value(v)) break;
      if (!ParseInt(v, 1, 100000, n)) { o.error = "--runs wants a whole number >= 1"; break; }
      o.runs = static_cast<int>(n);
    } else if (a == "--record") {
      if (!value(o.record) || o.record.empty()) { o.error = "--record wants a file"; break; }
    } else if (a == "--replay") {
      if (!value(o.replay) || o.replay.empty()) { o.error = "--replay wants a file"; break; }
    } else if (a == "--data-dir") {
      if (!value(o.dataDir)) break;
      if (o.dataDir.empty()) { o.error = "--data-dir wants a folder"; break; }
    } else {
      o.error = "unknown option " + a;
      break;
    }
  }
  if (o.error.empty() && !o.replay.empty() && (o.bot || !o.record.empty()))
    o.error = "--replay plays a recording; it does not go with --bot or --record";
  if (o.error.empty() && !o.record.empty() && o.runs != 1) o.error = "--record takes one run";
  return o;
}

}  // namespace hm
