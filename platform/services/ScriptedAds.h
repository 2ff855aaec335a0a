// An ad service whose results are written down beforehand: the headless app's (from its command line or
// from a recording) and the tests'. Every placement is ready while results are left; each show takes the
// next one and reports it on the next frame, with no break in between, so a run given the same results
// plays the same way every time.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/AdService.h"

namespace hm {

class ScriptedAds final : public AdService {
 public:
  ScriptedAds() = default;
  explicit ScriptedAds(std::vector<AdResult> results) : results_(std::move(results)) {}

  bool IsReady(std::string_view placement) override;
  void Show(std::string_view placement, std::function<void(AdResult)> done) override;

  /// Results not yet taken.
  size_t left() const { return results_.size() - next_; }
  /// The placements shown so far, in order.
  const std::vector<std::string>& shown() const { return shown_; }

  /// "finished,skipped,failed" (or their first letters): the results in order; nothing for a bad list.
  static std::optional<std::vector<AdResult>> ParseList(std::string_view text);
  /// The letters "f", "s", "x" of `results`, in order (the form a recording keeps).
  static std::string Letters(const std::vector<AdResult>& results);
  /// Letters back into results; nothing for any other character.
  static std::optional<std::vector<AdResult>> FromLetters(std::string_view letters);

 private:
  std::vector<AdResult> results_;
  size_t next_ = 0;
  std::vector<std::string> shown_;
};

}  // namespace hm
