// The closing line that lets a stored text file tell a whole copy from a cut or changed one: the body's
// lines, then "end <line count> <CRC-32 of the body, 8 hex digits>". A copy cut anywhere, even at a line
// break, loses or breaks that last line; a changed byte breaks the checksum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hm {

class SealedText {
 public:
  SealedText() = delete;
  /// `body` (whole lines, each ending in "\n") with its closing line after it.
  static std::string Seal(std::string body, size_t count);
  /// The body of a sealed text, and its count, when the closing line is there, last, whole and right.
  static std::optional<std::string_view> Open(std::string_view text, size_t& count);
  static uint32_t Crc32(std::string_view data);
};

}  // namespace hm
