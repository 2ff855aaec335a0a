// Where the shop's boxes live between sessions: the shop file in the data folder, and the default shop
// of a first start. The Shop component calls these from its own SaveShopItems / LoadShopItems /
// InitiateShop, which add the carousel and the player's colour on top.
#pragma once

#include <optional>
#include <string>

#include "platform/SaveFile.h"
#include "shop/ShopFile.h"

namespace hm {

class ShopStorage {
 public:
  ShopStorage() = delete;

  /// The file's name inside the data folder.
  static constexpr const char* kFileName = "shop.dat";
  /// Where earlier builds kept it: this text appended to the data folder as one string, so that on a
  /// system whose separator is "/" it named one file beside the folder, backslashes and all.
  static constexpr const char* kOldSuffix = "\\Resources\\SaveAndLoad\\shop.dat";
  /// DataDir::Path() + "/" + kFileName; the same path for reading and writing.
  static std::string Path();
  /// DataDir::Path() followed by kOldSuffix.
  static std::string OldPath();

  /// Replaces the shop file with `list`, as every save is (SaveFile: atomic, never over a file that
  /// could not be read, never while another instance holds the folder). On failure the reason goes to
  /// the debug log and false is returned.
  static bool SaveShopItems(const ShopList& list);
  /// The stored list, or nothing when the file is missing, refused, or holds no box at all (the shop
  /// cannot show an empty list); then the debug log gets the line "Null" and the caller builds the
  /// default shop. A refused file is first moved aside (one log line), so the next save cannot destroy
  /// it unseen; one that cannot be read is never saved over.
  static std::optional<ShopList> LoadShopItems();
  /// The largest shop file read: a list of 10,000 boxes takes well under a tenth of it.
  static constexpr size_t kMaxFileBytes = 8 * 1024 * 1024;
  /// The shop of a first start, as three appends: the worn white box, an unlocked white box and a locked
  /// box (capacity 4, version 3, like a .NET list after three adds).
  static ShopList DefaultShop();

 private:
  static SaveFile& File();
  /// A shop at the old place and none at the new one: moved into the data folder. Returns the path to
  /// read, the old one when it could not be moved (it is then read there, and the next save writes the
  /// new place).
  static std::string MoveFromOldPlace();
};

}  // namespace hm
