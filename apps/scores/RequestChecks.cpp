/*
 * Checks request text by length and character set, and turns a peer address into the key its
 * limits are counted under. The field checks share one bounded scan, while ClientAddress picks the
 * address and AddressGroup then folds it into a group. Nothing here keeps state.
 */
#include "RequestChecks.h"

#include <arpa/inet.h>

#include <cstdio>

namespace hm {
namespace {

bool Alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Both bounds are inclusive, so a `lo` of 1 is what rejects empty text.
template <class Allowed>
bool All(std::string_view text, size_t lo, size_t hi, Allowed allowed) {
  if (text.size() < lo || text.size() > hi) return false;
  for (char c : text)
    if (!allowed(c)) return false;
  return true;
}

}  // namespace

std::optional<std::string> RequestChecks::Name(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // Length is judged after trimming: a name of spaces alone is empty by now and fails, while inner
  // spaces stay.
  if (!All(text, 1, kMaxNameChars, [](char c) { return Alnum(c) || c == ' ' || c == '_' || c == '-' || c == '.'; }))
    return std::nullopt;
  return std::string(text);
}

bool RequestChecks::RunId(std::string_view text) {
  return All(text, kMinRunIdChars, kMaxRunIdChars, [](char c) { return Alnum(c) || c == '-'; });
}

bool RequestChecks::AchievementId(std::string_view text) {
  return All(text, 1, kMaxAchievementIdChars,
             [](char c) { return Alnum(c) || c == '_' || c == '-' || c == '.' || c == ':'; });
}

bool RequestChecks::Mode(std::string_view text) { return text == "classic" || text == "hardcore"; }

bool RequestChecks::Address(std::string_view text) {
  return All(text, 2, 45, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '.' || c == ':';
  });
}

std::string RequestChecks::AddressGroup(const std::string& address) {
  in6_addr v6{};
  // Dotted IPv4 text does not parse as AF_INET6, so it leaves here unchanged, as does malformed
  // text.
  if (inet_pton(AF_INET6, address.c_str(), &v6) != 1) return address;
  const uint8_t* b = v6.s6_addr;
  char text[64];
  if (IN6_IS_ADDR_V4MAPPED(&v6)) {
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[12], b[13], b[14], b[15]);
  } else {
    // Each pair of bytes forms one 16-bit group: 0x20 and 0x01 print as 2001. The last eight bytes
    // are dropped, so hosts differing only there share a key.
    std::snprintf(text, sizeof text, "%x:%x:%x:%x::/64", b[0] << 8 | b[1], b[2] << 8 | b[3], b[4] << 8 | b[5], b[6] << 8 | b[7]);
  }
  return text;
}

std::string RequestChecks::ClientAddress(const std::string& remote, std::string_view forwardedFor,
                                         const std::vector<std::string>& trusted) {
  bool fromProxy = false;
  // Matching is by exact text, so a proxy must be listed just as `remote` spells it.
  for (const std::string& t : trusted) fromProxy = fromProxy || t == remote;
  if (!fromProxy) return remote;
  const size_t comma = forwardedFor.rfind(',');
  std::string_view hop = comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1);
  while (!hop.empty() && (hop.front() == ' ' || hop.front() == '\t')) hop.remove_prefix(1);
  while (!hop.empty() && (hop.back() == ' ' || hop.back() == '\t')) hop.remove_suffix(1);
  // An empty or missing header fails the two-character minimum and falls back to `remote`.
  return Address(hop) ? std::string(hop) : remote;
}

}  // namespace hm
