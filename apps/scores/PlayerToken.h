// A player's credential: 32 random bytes from the kernel's CSPRNG, handed out once as 64 hex digits.
// The server keeps only the token's SHA-256 and compares hashes in constant time.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ScoreStore.h"

namespace hm {

class PlayerToken {
 public:
  PlayerToken() = delete;

  static constexpr size_t kBytes = 32;

  /// A fresh token, 64 lower-case hex digits; nullopt only when the kernel has no randomness to give.
  static std::optional<std::string> New();
  /// The SHA-256 of a token's text.
  static TokenHash Hash(std::string_view token);
  /// Whether `text` has a token's form (64 hex digits); anything else is refused before any lookup.
  static bool WellFormed(std::string_view text);
  /// Compares two hashes in time independent of where they differ.
  static bool SameHash(const uint8_t* a, const uint8_t* b);
};

}  // namespace hm
