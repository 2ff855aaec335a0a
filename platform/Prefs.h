// The preference store: ints and floats by key, kept in one file in the data folder. Every write is
// durable at once (temporary file, then rename). A damaged or unreadable file gives an empty store and a
// log line; it is never half-read.
#pragma once

#include <map>
#include <string>
#include <string_view>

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

  /// The store game code uses.
  static Prefs& Current();
  /// Installs `prefs` as the current store (nullptr returns to a fresh in-memory one).
  static void Install(Prefs* prefs);
  /// The file name inside the data folder.
  static constexpr const char* kFileName = "prefs.txt";

 private:
  struct Value {
    bool isFloat = false;
    int i = 0;
    float f = 0;
  };
  void Load();
  void Save() const;
  std::string Serialize() const;
  bool Parse(std::string_view text);

  std::string path_;
  // Ordered, so the file's content does not depend on hashing.
  std::map<std::string, Value, std::less<>> values_;
};

}  // namespace hm
