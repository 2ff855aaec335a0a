/*
 * Arming puts this source on top of the one RunSeeds holds; the next TakeSeed takes it off again
 * and answers with the day's seed, from the source beneath if that has one, else computed locally.
 * The day is fixed at arming, so a run taken after midnight still gets the armed day. The seed
 * handed out is kept with its day, which lets DayOfRun match a run by seed alone.
 */
#include "platform/services/DaySeeds.h"

#include <ctime>

#include "platform/RunSettings.h"
#include "platform/services/LocalGames.h"

namespace hm {

namespace {
std::function<int64_t()>& Clock() {
  static std::function<int64_t()> clock;
  return clock;
}
int64_t Now() { return Clock() ? Clock()() : static_cast<int64_t>(std::time(nullptr)); }
}  // namespace

DaySeeds& DaySeeds::Shared() {
  static DaySeeds seeds;
  return seeds;
}

std::string DaySeeds::Today() { return LocalGames::Date(Now()); }

int64_t DaySeeds::DayNumber() {
  const int64_t t = Now();
  // Division truncates towards zero, so negative times are shifted first to round down: t = -1
  // gives -86400 / 86400 = -1, not 0.
  return t >= 0 ? t / 86400 : (t - 86399) / 86400;
}

void DaySeeds::SetClock(std::function<int64_t()> now) { Clock() = std::move(now); }

uint64_t DaySeeds::LocalSeed(float mode, std::string_view day) {
  // FNV-1a over the mode and the day, then a splitmix64 finish: fixed here, so every device and build
  // agrees on the day's local staircase.
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](std::string_view text) {
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  };
  mix(mode >= 0.5f ? "hardcore\n" : "classic\n");
  mix(day);
  h += 0x9e3779b97f4a7c15ull;
  h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ull;
  h = (h ^ (h >> 27)) * 0x94d049bb133111ebull;
  h ^= h >> 31;
  return h & RunSettings::kMaxSeed;
}

void DaySeeds::Arm() {
  armedDay_ = Today();
  armedDayNumber_ = DayNumber();
  // Arming again only refreshes the day; going on could store this object as its own below_.
  if (armed_) return;
  below_ = RunSeeds::Installed();
  armed_ = true;
  RunSeeds::Install(this);
}

void DaySeeds::Disarm() {
  if (!armed_) return;
  armed_ = false;
  // Only put back what was beneath when nothing else has been installed since.
  if (RunSeeds::Installed() == this) RunSeeds::Install(below_);
  below_ = nullptr;
}

std::optional<uint64_t> DaySeeds::TakeSeed(float mode) {
  if (!armed_) return below_ ? below_->TakeSeed(mode) : std::nullopt;
  // Copied first because Disarm clears below_.
  RunSeeds* below = below_;
  Disarm();
  std::optional<uint64_t> seed = below ? below->DaySeed(mode, armedDay_) : std::nullopt;
  if (!seed) seed = LocalSeed(mode, armedDay_);
  handed_ = seed;
  handedDay_ = armedDay_;
  handedDayNumber_ = armedDayNumber_;
  return seed;
}

std::optional<std::string> DaySeeds::DayOfRun(uint64_t runSeed) const {
  if (!handed_ || *handed_ != runSeed) return std::nullopt;
  return handedDay_;
}

}  // namespace hm
