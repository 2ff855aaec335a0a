/*
 * Ends a text with a line holding a count and the body's CRC-32, and gives the body back only when
 * that line matches it.
 */
#include "platform/SealedText.h"

#include <cinttypes>
#include <cstdio>

namespace hm {

uint32_t SealedText::Crc32(std::string_view data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char ch : data) {
    crc ^= ch;
    // The mask is all ones when the low bit is set, else zero.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A non-empty `body` must end in a newline, or Open cannot split the trailer from its last line.
std::string SealedText::Seal(std::string body, size_t count) {
  char line[64];
  std::snprintf(line, sizeof line, "end %zu %08" PRIx32 "\n", count, Crc32(body));
  return body + line;
}

// The result points into `text`, which must outlive it; `count` changes only on success.
std::optional<std::string_view> SealedText::Open(std::string_view text, size_t& count) {
  if (text.empty() || text.back() != '\n') return std::nullopt;
  const size_t start = text.find_last_of('\n', text.size() - 2);
  const size_t lineStart = start == std::string_view::npos ? 0 : start + 1;
  const std::string line(text.substr(lineStart, text.size() - 1 - lineStart));
  size_t n = 0;
  uint32_t crc = 0;
  char extra = 0;
  // The `%c` catches trailing characters: a third conversion means refusal.
  if (line.size() > 40 || std::sscanf(line.c_str(), "end %zu %8" SCNx32 "%c", &n, &crc, &extra) != 2) return std::nullopt;
  // Only the exact form Seal writes: no sign, no spaces, eight digits.
  char again[64];
  std::snprintf(again, sizeof again, "end %zu %08" PRIx32, n, crc);
  if (line != again) return std::nullopt;
  const std::string_view body = text.substr(0, lineStart);
  if (Crc32(body) != crc) return std::nullopt;
  count = n;
  return body;
}

}  // namespace hm
