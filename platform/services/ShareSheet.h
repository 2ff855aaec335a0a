// The system's share sheet as the game sees it: share an image (PNG bytes) with a message. The game is
// told nothing back; it goes on when the app regains focus (a provider that shows nothing in front of
// the game sends the focus return itself).
#pragma once

#include <string_view>
#include <vector>

namespace hm {

class ShareSheet {
 public:
  virtual ~ShareSheet() = default;
  virtual void Share(const std::vector<unsigned char>& png, std::string_view message) = 0;

  /// The installed provider; never null (one that only writes a log line until one is installed).
  static ShareSheet& Current();
  static void Install(ShareSheet* sheet);
};

}  // namespace hm
