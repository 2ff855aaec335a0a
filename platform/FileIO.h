// Whole-file reads and durable writes. A write goes to a temporary file beside the target, is flushed to
// disk, and is renamed over the target, so a crash or a full disk leaves either the old file or the new
// one, never a truncated mix.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hm {

class FileIO {
 public:
  /// The file's bytes, or nothing when it cannot be read.
  static std::optional<std::vector<unsigned char>> ReadAll(const std::string& path);
  /// Writes `bytes` durably. On failure returns false, fills `error`, and leaves the old file as it was.
  static bool WriteAtomic(const std::string& path, const void* bytes, size_t size, std::string* error = nullptr);
  static bool WriteAtomic(const std::string& path, std::string_view text, std::string* error = nullptr) {
    return WriteAtomic(path, text.data(), text.size(), error);
  }
  /// Creates a folder and its missing parents; true when it exists afterwards.
  static bool MakeDirs(const std::string& path);
  /// The folder part of a path ("" when there is none).
  static std::string Parent(const std::string& path);
};

}  // namespace hm
