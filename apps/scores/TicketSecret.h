// The server's secret that a ticket's run seed is derived from: 32 bytes from the kernel's CSPRNG, kept in
// a file readable by its owner only (made on first start), never built in and never written to the log.
// A seed is the first 8 bytes of HMAC-SHA256(secret, ticket id), so nobody without the secret can tell
// a ticket's seed from its id, nor make a ticket for a seed of their choosing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hm {

class TicketSecret {
 public:
  TicketSecret() = delete;

  static constexpr size_t kBytes = 32;
  /// A ticket id: 16 random bytes as 32 lower-case hex digits.
  static constexpr size_t kIdChars = 32;

  /// The secret in `path`, made (0600, from the CSPRNG) when there is no file; nullopt and `error` set
  /// when the file cannot be read or made, or holds anything but a secret (it is never written over).
  static std::optional<std::string> Load(const std::string& path, std::string& error);
  /// A fresh secret of kBytes random bytes; nullopt only when the kernel has no randomness to give.
  static std::optional<std::string> Fresh();
  /// A fresh ticket id; nullopt only when the kernel has no randomness to give.
  static std::optional<std::string> NewId();
  /// Whether `text` has a ticket id's form.
  static bool WellFormed(std::string_view text);
  /// The run seed of ticket `id` under `secret`: the first 8 bytes of HMAC-SHA256, big-endian, within
  /// the game's seeds (0 .. 2^63-1).
  static uint64_t SeedOf(std::string_view secret, std::string_view id);
};

}  // namespace hm
