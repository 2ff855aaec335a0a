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
    Log::Clear();
  }
  void TearDown() override { DataDir::Set(saved_); }
  void Plant(const std::string& fixture) {
    std::filesystem::copy_file(kFixtures + fixture, ShopStorage::Path(), std::filesystem::copy_options::overwrite_existing);
  }

  test::TempDir dir_;
  std::string saved_;
};

TEST_F(ShopStorageTest, ThePathIsOneNameBesideTheDataFolder) {
  EXPECT_EQ(ShopStorage::Path(), dir_.path() + "/data\\Resources\\SaveAndLoad\\shop.dat");
  ASSERT_TRUE(ShopStorage::SaveShopItems(ShopStorage::DefaultShop()));
  EXPECT_TRUE(std::filesystem::is_regular_file(dir_.path() + "/data\\Resources\\SaveAndLoad\\shop.dat"));
  EXPECT_FALSE(std::filesystem::exists(dir_.File("data"))) << "no folder is created";
  EXPECT_FALSE(std::filesystem::exists(ShopStorage::Path() + ".tmp"));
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
            FileIO::ReadAll(kFixtures + "default3.dat"));
}

TEST_F(ShopStorageTest, FiveBoxesWithTheFourthWornComeBackAsSaved) {
  ShopList list;
  for (int i = 0; i < 5; ++i) {
    Box b;
    b.unlocked = true;
    b.painted = i != 4;
    b.selected = i == 3;
    b.colorValue = {0.1f * float(i), 0.5f, -0.0f, 1};
    list.Add(b);
  }
  ASSERT_TRUE(ShopStorage::SaveShopItems(list));
  const auto loaded = ShopStorage::LoadShopItems();
  ASSERT_TRUE(loaded.has_value());
  ASSERT_EQ(loaded->boxes.size(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_TRUE(SameBits(loaded->boxes[i], list.boxes[i])) << i;
  EXPECT_EQ(loaded->capacity, 8);
  EXPECT_FALSE(Log::Contains("Null"));
}

TEST_F(ShopStorageTest, RefusedOrEmptyFilesGiveNothingAndNullAndStayOnDisk) {
  for (const char* fixture : {"wrong_root_other_class.dat", "trunc_413.dat", "flip_dangling_ref.dat", "empty.dat"}) {
    Log::Clear();
    Plant(fixture);
    EXPECT_FALSE(ShopStorage::LoadShopItems().has_value()) << fixture;
    EXPECT_TRUE(Log::Contains("Null")) << fixture;
    EXPECT_EQ(FileIO::ReadAll(ShopStorage::Path()), FileIO::ReadAll(kFixtures + fixture)) << fixture << " was touched";
  }
  Plant("five_fourth_selected.dat");
  ASSERT_TRUE(ShopStorage::LoadShopItems().has_value());
}

TEST_F(ShopStorageTest, AFailedSaveLogsAndLeavesTheOldFile) {
  Plant("five_fourth_selected.dat");
  // The temporary file's name is taken by a folder, so the write cannot even start.
  std::filesystem::create_directory(ShopStorage::Path() + ".tmp");
  EXPECT_FALSE(ShopStorage::SaveShopItems(ShopStorage::DefaultShop()));
  ASSERT_FALSE(Log::Lines().empty());
  EXPECT_EQ(Log::Lines().back().rfind("Shop not saved: ", 0), 0u) << Log::Lines().back();
  const auto loaded = ShopStorage::LoadShopItems();
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->boxes.size(), 5u);

  DataDir::Set(dir_.File("missing/folder/data"));
  EXPECT_FALSE(ShopStorage::SaveShopItems(ShopStorage::DefaultShop()));
}

}  // namespace
}  // namespace hm
