// Where the shop's boxes live between sessions: the shop file in the data folder, and the default shop
// of a first start. The Shop component calls these from its own SaveShopItems / LoadShopItems /
// InitiateShop, which add the carousel and the player's colour on top.
#pragma once

#include <optional>
#include <string>

#include "shop/ShopFile.h"

namespace hm {

class ShopStorage {
 public:
  ShopStorage() = delete;

  /// The file's name appended to the data folder as one string. The backslashes are ordinary name
  /// characters here, so the file sits beside the data folder, not in a subfolder; no folder is created.
  static constexpr const char* kFileSuffix = "\\Resources\\SaveAndLoad\\shop.dat";
  /// DataDir::Path() followed by kFileSuffix; the same path for reading and writing.
  static std::string Path();

  /// Replaces the shop file with `list`. The bytes go to a temporary file that is then renamed over the
  /// old one, so a crash or a full disk leaves the previous shop intact. On failure the reason goes to
  /// the debug log and false is returned.
  static bool SaveShopItems(const ShopList& list);
  /// The stored list, or nothing when the file is missing, refused, or holds no box at all (the shop
  /// cannot show an empty list); then the debug log gets the line "Null" and the caller builds the
  /// default shop. A refused file is first moved aside (FileIO::KeepAside, one log line), so the next
  /// save cannot destroy it unseen.
  static std::optional<ShopList> LoadShopItems();
  /// The largest shop file read: a list of 10,000 boxes takes well under a tenth of it.
  static constexpr size_t kMaxFileBytes = 8 * 1024 * 1024;
  /// The shop of a first start, as three appends: the worn white box, an unlocked white box and a locked
  /// box (capacity 4, version 3, like a .NET list after three adds).
  static ShopList DefaultShop();

 private:
  static void KeepRefusedAside(const std::string& path, const std::string& why);
};

}  // namespace hm
