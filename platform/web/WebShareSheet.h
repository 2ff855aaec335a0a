// The page's share sheet for the game: the picture goes through WebShare (the browser's share sheet where
// it takes files, else a download), and when that has ended the game is sent the focus return it waits
// for, since a page need not lose its focus while the browser's sheet is up.
#pragma once

#include "platform/services/ShareSheet.h"

namespace hm {

class WebShareSheet final : public ShareSheet {
 public:
  /// Where the picture is kept for WebShare: the page's memory, outside the stored data folder.
  static constexpr const char* kPath = "/tmp/hollowmere.png";
  void Share(const std::vector<unsigned char>& png, std::string_view message) override;
};

}  // namespace hm
