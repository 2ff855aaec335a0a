/*
 * Turns start options from text into checked values. The public functions answer with an empty
 * string on success or one line saying what is wanted. The Parse functions write their output only
 * on success, so a caller's default survives bad text.
 */
#include "platform/RunSettings.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace hm {
namespace {

// Plain decimal digits within [lo, hi]; anything else (a sign, a space, a fraction) is refused.
bool ParseWhole(std::string_view text, uint64_t lo, uint64_t hi, uint64_t& out) {
  if (text.empty() || text.size() > 20) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    unsigned d = static_cast<unsigned>(c - '0');
    // Tested before multiplying so v cannot wrap: with v at 1844674407370955161, a next digit of 5
    // just fits 64 bits and 6 is refused.
    if (v > (UINT64_MAX - d) / 10) return false;
    v = v * 10 + d;
  }
  if (v < lo || v > hi) return false;
  out = v;
  return true;
}

std::string Range(const char* what, uint64_t lo, uint64_t hi) {
  return std::string(what) + " wants a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
}

}  // namespace

std::string RunSettings::ParseSeed(std::string_view text, uint64_t& out) {
  return ParseWhole(text, 0, kMaxSeed, out) ? "" : Range("seed", 0, kMaxSeed);
}

std::string RunSettings::ParseFrames(std::string_view text, int& out) {
  uint64_t v = 0;
  if (!ParseWhole(text, 0, kMaxFrames, v)) return Range("frames", 0, kMaxFrames);
  out = static_cast<int>(v);
  return "";
}

std::string RunSettings::ParseRuns(std::string_view text, int& out) {
  uint64_t v = 0;
  if (!ParseWhole(text, 1, kMaxRuns, v)) return Range("runs", 1, kMaxRuns);
  out = static_cast<int>(v);
  return "";
}

std::string RunSettings::ParseFrameSeconds(std::string_view text, float& out) {
  // NaN fails both comparisons in CheckFrameSeconds, so this fetches its message without repeating
  // the text.
  const std::string wanted = CheckFrameSeconds(std::nanf(""));
  std::string s(text);
  // On its own, strtof would also take leading spaces, hex, nan and inf.
  if (s.empty() || s.size() > 32 || s.find_first_not_of("0123456789.eE-+") != std::string::npos) return wanted;
  errno = 0;
  char* end = nullptr;
  float v = std::strtof(s.c_str(), &end);
  // errno catches overflow such as 1e99, and *end catches leftovers such as 1-2 or a lone e.
  if (errno || *end) return wanted;
  std::string why = CheckFrameSeconds(v);
  if (why.empty()) out = v;
  return why;
}

std::string RunSettings::ParseMode(std::string_view text, float& out) {
  if (text == "classic") out = 0;
  else if (text == "hardcore") out = 1;
  else return "mode wants classic or hardcore";
  return "";
}

std::string RunSettings::CheckFrameSeconds(float seconds) {
  if (seconds >= kMinFrameSeconds && seconds <= kMaxFrameSeconds) return "";
  return "dt wants seconds from 0.0001 to 1";
}

std::string RunSettings::CheckMode(float mode) {
  // Negative zero compares equal to 0, so the sign bit is tested as well to refuse it.
  if (mode == 0 && !std::signbit(mode)) return "";
  if (mode == 1) return "";
  return "mode wants 0 (classic) or 1 (hardcore)";
}

}  // namespace hm
