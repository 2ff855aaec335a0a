// The preference store: ints and floats by key, kept in one file in the data folder. Every write is
// durable at once (temporary file, then rename). Only a missing file means a first start. A damaged file
// is kept aside under a new name (one log line) and the store starts empty; a file that exists but cannot
// be read is never saved over: the store then keeps its changes in memory. The store claims the folder
// while it lives; a second store on a claimed folder reads the file but keeps its changes in memory, so
// one instance's write never erases another's keys.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "platform/FolderLock.h"
#include "platform/SaveFile.h"

namespace hm {

class Prefs {
 public:
  /// A store that lives in memory only (the default before the app installs a file-backed one).
  Prefs() = default;
  /// A store backed by `path`; loads it now.
  explicit Prefs(std::string path);

  bool HasKey(std::string_view key) const;
  /// The int under `key`; 0 when absent or stored as a float.
  int GetInt(std::string_view key) const;
  /// The float under `key`; 0 when absent or stored as an int.
  float GetFloat(std::string_view key) const;
  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);

  const std::string& path() const { return path_; }
  /// False when changes stay in memory: the file could not be read, or another store holds the folder.
  bool writable() const;

  /// The store game code uses.
  static Prefs& Current();
  /// Installs `prefs` as the current store (nullptr returns to a fresh in-memory one).
  static void Install(Prefs* prefs);
  /// The file name inside the data folder.
  static constexpr const char* kFileName = "prefs.txt";
  /// The largest file the store reads: a few hundred keys, far more than the game keeps.
  static constexpr size_t kMaxFileBytes = 64 * 1024;

  struct Value {
    bool isFloat = false;
    int i = 0;
    float f = 0;
    bool operator==(const Value&) const = default;
  };
  // Ordered, so the file's content does not depend on hashing.
  using Entries = std::map<std::string, Value, std::less<>>;
  /// The file's text for `entries`.
  static std::string Encode(const Entries& entries);
  /// Reads the file's text; false (and `out` untouched) for anything that is not exactly such a file.
  static bool Decode(std::string_view text, Entries& out);

 private:
  void Load();
  void Save();

  std::string path_;
  bool readOnly_ = false;
  FolderLock lock_;
  SaveFile file_;
  Entries values_;
};

}  // namespace hm
