/*
 * Makes, checks and hashes player tokens. New turns random bytes into text, WellFormed accepts
 * just the form New writes, and Hash digests that text, not the raw bytes behind it.
 */
#include "PlayerToken.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>
#include <sys/random.h>

#include <cerrno>

namespace hm {

std::optional<std::string> PlayerToken::New() {
  unsigned char bytes[kBytes];
  size_t got = 0;
  while (got < kBytes) {
    const ssize_t n = getrandom(bytes + got, kBytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    // getrandom may give fewer bytes than asked, so the next round goes on from `got`.
    got += static_cast<size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text(2 * kBytes, '0');
  for (size_t i = 0; i < kBytes; ++i) {
    // High half first: the byte 0x3f becomes "3f".
    text[2 * i] = kHex[bytes[i] >> 4];
    text[2 * i + 1] = kHex[bytes[i] & 15];
  }
  // A plain memset just before the return could be optimised away.
  OPENSSL_cleanse(bytes, sizeof bytes);
  return text;
}

TokenHash PlayerToken::Hash(std::string_view token) {
  TokenHash h{};
  SHA256(reinterpret_cast<const unsigned char*>(token.data()), token.size(), h.data());
  return h;
}

bool PlayerToken::WellFormed(std::string_view text) {
  if (text.size() != 2 * kBytes) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

bool PlayerToken::SameHash(const uint8_t* a, const uint8_t* b) { return CRYPTO_memcmp(a, b, sizeof(TokenHash)) == 0; }

}  // namespace hm
