// What the server accepts from a client's text before it touches the store: player names, run ids,
// modes and achievement ids. Each field is a small set of characters, so nothing a client sends needs
// escaping anywhere it is shown (the JSON writer escapes all the same).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hm {

class RequestChecks {
 public:
  RequestChecks() = delete;

  static constexpr size_t kMaxNameChars = 16;
  static constexpr size_t kMinRunIdChars = 16;
  static constexpr size_t kMaxRunIdChars = 64;
  static constexpr size_t kMaxAchievementIdChars = 64;

  /// The name with surrounding spaces trimmed, when it then holds 1-16 letters, digits, spaces, `_`,
  /// `-` or `.`; nullopt otherwise.
  static std::optional<std::string> Name(std::string_view text);
  /// 16-64 characters of letters, digits and `-`.
  static bool RunId(std::string_view text);
  /// 1-64 characters of letters, digits, `_`, `-`, `.` and `:`.
  static bool AchievementId(std::string_view text);
  /// "classic" or "hardcore".
  static bool Mode(std::string_view text);
  /// Whether `text` is written as an IPv4 or IPv6 address (digits, hex digits, `.` and `:`, 2-45 chars).
  static bool Address(std::string_view text);
  /// The address a request counts against: the connection's own, unless it comes from one of the
  /// `trusted` proxies and says whom it forwards; then the last hop of its X-Forwarded-For (the one
  /// that proxy added: any earlier one the client may have written itself), when that is an address.
  /// The group an address is limited as: an IPv4 address alone, an IPv6 address by its /64 (one
  /// subscriber's network: each of its hosts picks addresses in it at will), an IPv4-mapped IPv6 address
  /// as the IPv4 one. Text that is no address is its own group.
  static std::string AddressGroup(const std::string& address);
  static std::string ClientAddress(const std::string& remote, std::string_view forwardedFor,
                                   const std::vector<std::string>& trusted);
};

}  // namespace hm
