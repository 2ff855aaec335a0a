#include "DayStaircase.h"

#include <cstdio>
#include <ctime>

#include "TicketSecret.h"

namespace hm {

std::string DayStaircase::DayOf(int64_t t) {
  const std::time_t at = static_cast<std::time_t>(t);
  std::tm tm{};
  gmtime_r(&at, &tm);
  char day[16];
  std::strftime(day, sizeof day, "%Y-%m-%d", &tm);
  return day;
}

std::optional<int64_t> DayStaircase::StartOf(std::string_view day) {
  if (day.size() != 10 || day[4] != '-' || day[7] != '-') return std::nullopt;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (day[i] < '0' || day[i] > '9') return std::nullopt;
  std::tm tm{};
  tm.tm_year = std::stoi(std::string(day.substr(0, 4))) - 1900;
  tm.tm_mon = std::stoi(std::string(day.substr(5, 2))) - 1;
  tm.tm_mday = std::stoi(std::string(day.substr(8, 2)));
  const int64_t t = static_cast<int64_t>(timegm(&tm));
  // timegm folds 2026-02-31 into March: only a day that reads back as itself is one.
  if (DayOf(t) != day) return std::nullopt;
  return t;
}

uint64_t DayStaircase::Seed(std::string_view secret, std::string_view mode, std::string_view day) {
  // A newline cannot be in a ticket id, so no ticket's seed is ever a day's.
  return TicketSecret::SeedOf(secret, "day\n" + std::string(mode) + "\n" + std::string(day));
}

std::string DayStaircase::Board(std::string_view mode, std::string_view day) {
  return std::string(mode) + "@" + std::string(day);
}

bool DayStaircase::Split(std::string_view board, std::string& mode, std::string& day) {
  const size_t at = board.find('@');
  if (at == std::string_view::npos) return false;
  mode = board.substr(0, at);
  day = board.substr(at + 1);
  return true;
}

}  // namespace hm
