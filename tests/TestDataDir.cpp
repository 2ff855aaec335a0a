// Every test starts with a data folder of its own, empty: the scene's shop reads and writes its file
// there, so no test sees another's shop, and none writes beside the folder the tests run in.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "platform/DataDir.h"

namespace hm::test {
namespace {

class FreshDataDir : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    const std::string folder = root_.path() + "/t" + std::to_string(++count_) + "/data";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);  // as the app makes it; the shop file sits beside it
    DataDir::Set(folder);
  }

 private:
  TempDir root_;
  int count_ = 0;
};

const bool kInstalled = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshDataDir);
  return true;
}();

}  // namespace
}  // namespace hm::test
