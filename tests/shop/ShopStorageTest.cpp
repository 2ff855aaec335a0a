#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "platform/DataDir.h"
#include "platform/FileIO.h"
#include "platform/Log.h"
#include "shop/ShopStorage.h"

namespace hm {
namespace {

const std::string kFixtures = std::string(HM_FIXTURES_DIR) + "/shop/";

/// A data folder inside a temporary folder, set for the test and put back afterwards.
class ShopStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = DataDir::Path();
    DataDir::Set(dir_.File("data"));
    std::filesystem::create_directory(DataDir::Path());
    Log::Clear();
  }
  void TearDown() override { DataDir::Set(saved_); }
  void Plant(const std::string& fixture) {
    std::filesystem::copy_file(kFixtures + fixture, ShopStorage::Path(), std::filesystem::copy_options::overwrite_existing);
  }

  test::TempDir dir_;
  std::string saved_;
};

TEST_F(ShopStorageTest, ThePathIsAFileInsideTheDataFolder) {
  EXPECT_EQ(ShopStorage::Path(), dir_.path() + "/data/shop.dat");
  ASSERT_TRUE(ShopStorage::SaveShopItems(ShopStorage::DefaultShop()));
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"data"}) << "nothing beside the data folder";
  EXPECT_TRUE(std::filesystem::is_regular_file(dir_.path() + "/data/shop.dat"));
}

// Earlier builds kept the shop in one file beside the data folder, backslashes in its name. The first
// start of this one moves it in, unless a shop is already inside; anything else there is left alone.
TEST_F(ShopStorageTest, AShopAtTheOldPlaceIsMovedIntoTheDataFolderOnce) {
  const std::string old = dir_.File("data\\Resources\\SaveAndLoad\\shop.dat");
  ASSERT_EQ(ShopStorage::OldPath(), old);
  struct Case {
    const char* name;
    const char* atOld;  // fixture planted at the old place; "" for a folder there, nullptr for nothing
    const char* atNew;  // fixture already inside, or nullptr
    size_t boxes;       // what the load finds
    bool oldStays;
  } cases[] = {
      {"only the old", "five_fourth_selected.dat", nullptr, 5, false},
      {"both", "five_fourth_selected.dat", "default3.dat", 3, true},
      {"a folder at the old place", "", nullptr, 0, true},
      {"neither", nullptr, nullptr, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Log::Clear();
    std::filesystem::remove_all(old);
    std::filesystem::remove_all(ShopStorage::Path());
    if (c.atOld && *c.atOld) std::filesystem::copy_file(kFixtures + c.atOld, old);
    if (c.atOld && !*c.atOld) std::filesystem::create_directory(old);
    if (c.atNew) Plant(c.atNew);
    const auto loaded = ShopStorage::LoadShopItems();
    EXPECT_EQ(loaded ? loaded->boxes.size() : 0u, c.boxes);
    EXPECT_EQ(std::filesystem::exists(old), c.oldStays);
    if (c.atOld && *c.atOld && !c.atNew) {
      EXPECT_EQ(test::ReadAll(ShopStorage::Path()), test::ReadAll(kFixtures + c.atOld)) << "moved byte for byte";
      EXPECT_TRUE(Log::Contains("Shop: moved " + old + " to " + ShopStorage::Path()));
    }
  }
}

TEST_F(ShopStorageTest, FirstStartGivesNothingAndNullThenTheDefaultShop) {
  EXPECT_FALSE(ShopStorage::LoadShopItems().has_value());
  EXPECT_TRUE(Log::Contains("Null"));
  const ShopList shop = ShopStorage::DefaultShop();
  const struct {
    bool selected, unlocked, painted;
  } want[] = {{true, true, true}, {false, true, false}, {false, false, false}};
  ASSERT_EQ(shop.boxes.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(shop.boxes[i].selected, want[i].selected) << i;
    EXPECT_EQ(shop.boxes[i].unlocked, want[i].unlocked) << i;
    EXPECT_EQ(shop.boxes[i].painted, want[i].painted) << i;
    EXPECT_TRUE(SameBits(shop.boxes[i], Box{.unlocked = want[i].unlocked, .painted = want[i].painted, .selected = want[i].selected}));
  }
  // Given the fixture's library name, the default shop is byte for byte the file a BinaryFormatter
  // wrote for a .NET list after three adds (capacity 4, version 3).
  EXPECT_EQ(ShopFile::Encode(shop, "ShopFixtures, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null"),
            test::ReadAll(kFixtures + "default3.dat"));
}

TEST_F(ShopStorageTest, FiveBoxesWithTheFourthWornComeBackAsSaved) {
  ShopList list;
  for (int i = 0; i < 5; ++i) {
    Box b;
    b.unlocked = true;
    b.painted = i != 4;
    b.selected = i == 3;
    // -0.0f equals 0.0f under ==, so only the bitwise comparison below would notice a lost sign.
    b.colorValue = {0.1f * float(i), 0.5f, -0.0f, 1};
    list.Add(b);
  }
  ASSERT_TRUE(ShopStorage::SaveShopItems(list));
  const auto loaded = ShopStorage::LoadShopItems();
  ASSERT_TRUE(loaded.has_value());
  ASSERT_EQ(loaded->boxes.size(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_TRUE(SameBits(loaded->boxes[i], list.boxes[i])) << i;
  // The capacity grows as a .NET list's does: 4 at the first add, doubled to 8 when the fifth box
  // no longer fits.
  EXPECT_EQ(loaded->capacity, 8);
  EXPECT_FALSE(Log::Contains("Null"));
}

// A refused file is not left where the next save would replace it: it is kept aside, byte for byte.
TEST_F(ShopStorageTest, RefusedFilesGiveNothingAndNullAndAreKeptAside) {
  for (const char* fixture : {"wrong_root_other_class.dat", "trunc_413.dat", "flip_dangling_ref.dat"}) {
    Log::Clear();
    Plant(fixture);
    EXPECT_FALSE(ShopStorage::LoadShopItems().has_value()) << fixture;
    EXPECT_TRUE(Log::Contains("Null")) << fixture;
    EXPECT_FALSE(std::filesystem::exists(ShopStorage::Path())) << fixture;
    std::vector<std::string> aside;
    for (const auto& e : std::filesystem::directory_iterator(DataDir::Path()))
      if (e.path().string().rfind(ShopStorage::Path() + ".bad-", 0) == 0) aside.push_back(e.path().string());
    ASSERT_EQ(aside.size(), 1u) << fixture;
    EXPECT_EQ(test::ReadAll(aside[0]), test::ReadAll(kFixtures + fixture)) << fixture << " was changed";
    ASSERT_EQ(Log::Lines().size(), 2u) << fixture;
    EXPECT_NE(Log::Lines()[0].find("kept as " + aside[0]), std::string::npos) << Log::Lines()[0];
    std::filesystem::remove(aside[0]);
  }
  // A well-formed list with no box is not damage: it stays where it is.
  Log::Clear();
  Plant("empty.dat");
  EXPECT_FALSE(ShopStorage::LoadShopItems().has_value());
  EXPECT_TRUE(Log::Contains("Null"));
  EXPECT_EQ(test::ReadAll(ShopStorage::Path()), test::ReadAll(kFixtures + "empty.dat")) << "empty.dat was touched";
  Plant("five_fourth_selected.dat");
  ASSERT_TRUE(ShopStorage::LoadShopItems().has_value());
}

TEST_F(ShopStorageTest, AFileTooLargeForAShopIsRefusedWithTheLimit) {
  Plant("five_fourth_selected.dat");
  // The file is padded with zero bytes to one byte over the limit. The number in the log line
  // tells this refusal from one for damaged content.
  std::filesystem::resize_file(ShopStorage::Path(), ShopStorage::kMaxFileBytes + 1);
  EXPECT_FALSE(ShopStorage::LoadShopItems().has_value());
  ASSERT_FALSE(Log::Lines().empty());
  EXPECT_NE(Log::Lines()[0].find(std::to_string(ShopStorage::kMaxFileBytes)), std::string::npos) << Log::Lines()[0];
}

TEST_F(ShopStorageTest, AFailedSaveLogsAndLeavesTheOldFile) {
  Plant("five_fourth_selected.dat");
  {
    test::FileSizeLimit full(16);  // as a full disk: the new file cannot be written whole
    EXPECT_FALSE(ShopStorage::SaveShopItems(ShopStorage::DefaultShop()));
  }
  ASSERT_FALSE(Log::Lines().empty());
  EXPECT_EQ(Log::Lines().back().rfind("Shop not saved: ", 0), 0u) << Log::Lines().back();
  const auto loaded = ShopStorage::LoadShopItems();
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->boxes.size(), 5u);
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(DataDir::Path())) ++files;
  EXPECT_EQ(files, 1u) << "the temporary file is gone";

  DataDir::Set(ShopStorage::Path() + "/data");  // below a file: no folder can be made there
  EXPECT_FALSE(ShopStorage::SaveShopItems(ShopStorage::DefaultShop()));
}

}  // namespace
}  // namespace hm
