// The day's staircase: one staircase a UTC day per mode, the same for every player. Its seed comes from
// the server's secret, the mode and the day, so nobody chooses it and every server sharing the secret
// hands out the same one. Each player gets tickets of their own for it (stored as any ticket, under the
// day's board name as their mode), usable for any number of runs until the day's grace period ends.
// The day's board is a board of its own, named "<mode>@<YYYY-MM-DD>" in the store.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hm {

class DayStaircase {
 public:
  DayStaircase() = delete;

  /// Days whose boards can be read: today and the six before it.
  static constexpr int kDaysKept = 7;
  static constexpr int64_t kDaySeconds = 24 * 3600;

  /// The UTC day of Unix time `t`, "2026-12-23".
  static std::string DayOf(int64_t t);
  /// Unix time of the start (00:00 UTC) of `day`; nullopt when it is not a real "YYYY-MM-DD" day.
  static std::optional<int64_t> StartOf(std::string_view day);
  /// The seed of `day`'s staircase of `mode` under `secret`.
  static uint64_t Seed(std::string_view secret, std::string_view mode, std::string_view day);
  /// The store's name of the board (and the tickets' mode) of `mode` on `day`.
  static std::string Board(std::string_view mode, std::string_view day);
  /// Splits a board name made by Board into its mode and day; false for a mode's own name.
  static bool Split(std::string_view board, std::string& mode, std::string& day);
};

}  // namespace hm
