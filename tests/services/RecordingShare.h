// A share sheet for tests that keeps every picture and message handed to it. Installed while it lives.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/services/ShareSheet.h"

namespace hm::test {

class RecordingShare final : public ShareSheet {
 public:
  std::vector<std::pair<std::vector<unsigned char>, std::string>> shares;
  RecordingShare() { ShareSheet::Install(this); }
  ~RecordingShare() override { ShareSheet::Install(nullptr); }
  void Share(const std::vector<unsigned char>& png, std::string_view message) override {
    shares.emplace_back(png, std::string(message));
  }
};

}  // namespace hm::test
