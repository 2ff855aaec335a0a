// Sharing from a page: a PNG file in the page's memory (a screen capture) with a message, through the
// browser's share sheet where it takes files (Web Share with files: phones), else as a download.
#pragma once

#include <string>

namespace hm {

class WebShare {
 public:
  WebShare() = delete;
  enum class Result { Shared, Downloaded, Cancelled, Failed };
  /// Reads `pngPath` and offers it; `done` (may be null) is called with the outcome from the browser's
  /// event loop. A missing or unreadable file is Failed at once, with a log line.
  static void SharePng(const std::string& pngPath, const std::string& text, void (*done)(Result));
  /// The outcome of the last share (Failed before any), for the page's tests.
  static Result last();

  /// Called by the page's script when a share ends (not for game code).
  static void Ended(int result);
};

}  // namespace hm
