// The share sheet of a desktop: the picture is saved, under a dated name, into the user's pictures folder
// and opened with the system's default viewer (LinkOpener: no shell, the file's path as the one
// argument; headless runs and tests only log it). Nothing stays in front of the game, so the focus
// return that ends a share on a phone is sent at once, on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/services/ShareSheet.h"

namespace hm {

class DesktopShare final : public ShareSheet {
 public:
  using Getenv = const char* (*)(const char*);
  explicit DesktopShare(Getenv getenv = nullptr, std::function<int64_t()> now = {});

  void Share(const std::vector<unsigned char>& png, std::string_view message) override;

  /// The user's pictures folder: $XDG_PICTURES_DIR, else its line in the user-dirs file of
  /// $XDG_CONFIG_HOME (default ~/.config), else ~/Pictures; "" without a home.
  static std::string PicturesDir(Getenv getenv);
  /// "hollowmere-YYYYMMDD-HHMMSS" of Unix seconds, UTC.
  static std::string DatedName(int64_t unixSeconds);
  /// Where the last share was saved ("" before one, or when it could not be saved).
  const std::string& lastSaved() const { return lastSaved_; }

 private:
  Getenv getenv_;
  std::function<int64_t()> now_;
  std::string lastSaved_;
};

}  // namespace hm
