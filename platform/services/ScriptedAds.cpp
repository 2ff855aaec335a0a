/*
 * Plays back a fixed list of ad results and converts such lists to and from text. Show takes the
 * result at next_ and answers through ServiceCalls::Post, so done runs in a later RunPending and
 * not inside Show. LetterOf and FromLetters must agree on the same three letters, or a list
 * written by one would not read back through the other.
 */
#include "platform/services/ScriptedAds.h"

#include <utility>

#include "platform/services/ServiceCalls.h"

namespace hm {

namespace {
constexpr char LetterOf(AdResult r) {
  return r == AdResult::Finished ? 'f' : r == AdResult::Skipped ? 's' : 'x';
}
}  // namespace

bool ScriptedAds::IsReady(std::string_view placement) {
  return (placement == "rewardedVideo" || placement == "video") && next_ < results_.size();
}

void ScriptedAds::Show(std::string_view placement, std::function<void(AdResult)> done) {
  shown_.emplace_back(placement);
  // A show that cannot start (nothing left, an unknown placement) fails, as a real service's would.
  AdResult result = AdResult::Failed;
  // A show that fails here uses up no result: with one left, an unknown placement answers Failed
  // and left() stays 1.
  if (IsReady(placement)) result = results_[next_++];
  if (done) ServiceCalls::Post([done = std::move(done), result] { done(result); });
}

std::optional<std::vector<AdResult>> ScriptedAds::ParseList(std::string_view text) {
  std::vector<AdResult> out;
  if (text.empty()) return out;
  size_t start = 0;
  // The test is <= so that a trailing comma is noticed: "f," brings start to 2, the size, where
  // the word is empty and the list is refused.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    const std::string_view word = text.substr(start, comma - start);
    if (word == "finished" || word == "f") out.push_back(AdResult::Finished);
    else if (word == "skipped" || word == "s") out.push_back(AdResult::Skipped);
    else if (word == "failed" || word == "x") out.push_back(AdResult::Failed);
    else return std::nullopt;
    start = comma + 1;
  }
  return out;
}

std::string ScriptedAds::Letters(const std::vector<AdResult>& results) {
  std::string out;
  out.reserve(results.size());
  for (AdResult r : results) out += LetterOf(r);
  return out;
}

std::optional<std::vector<AdResult>> ScriptedAds::FromLetters(std::string_view letters) {
  std::vector<AdResult> out;
  out.reserve(letters.size());
  for (char c : letters) {
    if (c == 'f') out.push_back(AdResult::Finished);
    else if (c == 's') out.push_back(AdResult::Skipped);
    else if (c == 'x') out.push_back(AdResult::Failed);
    else return std::nullopt;
  }
  return out;
}

}  // namespace hm
