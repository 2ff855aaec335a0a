/*
 * Adapts WebAds, which reports through a plain function, to callers that pass a std::function.
 * Show parks the callback in g_done, and Finished takes it out and posts it with the result.
 */
#include "platform/web/WebAdService.h"

#include <emscripten.h>

#include <string>
#include <utility>

#include "platform/services/ServiceCalls.h"
#include "platform/web/WebAds.h"

namespace hm {

namespace {

// The one show under way: WebAds takes a plain function for its result.
std::function<void(AdResult)> g_done;

AdResult FromWeb(WebAds::Result r) {
  return r == WebAds::Result::Finished ? AdResult::Finished
         : r == WebAds::Result::Skipped ? AdResult::Skipped
                                         : AdResult::Failed;
}

void Report(std::function<void(AdResult)> done, AdResult result) {
  if (done) ServiceCalls::Post([done = std::move(done), result] { done(result); });
}

void Finished(WebAds::Result r) {
  std::function<void(AdResult)> done = std::move(g_done);
  // A moved-from std::function has no specified content, and Show reads a non-empty one as a video
  // under way.
  g_done = nullptr;
  Report(std::move(done), FromWeb(r));
}

}  // namespace

bool WebAdService::IsReady(std::string_view placement) {
  const std::string name(placement);
  if (name == WebAds::kRewarded && !WebAds::IsReady(name)) {
    const double now = emscripten_get_now();
    // The start value of -1e18 lets the first request through at once; later ones wait 5000 ms.
    if (now - lastRequestMs_ >= kRequestEvery * 1000) {
      lastRequestMs_ = now;
      WebAds::Request(name);  // nothing while one is already asked for
    }
  }
  return WebAds::IsReady(name);
}

void WebAdService::Show(std::string_view placement, std::function<void(AdResult)> done) {
  if (g_done) {  // one video at a time
    Report(std::move(done), AdResult::Failed);
    return;
  }
  g_done = std::move(done);
  // On false WebAds has kept no callback, so the failure is reported here; on true it reports by
  // itself.
  if (!WebAds::Show(std::string(placement), &Finished)) Finished(WebAds::Result::Failed);
}

}  // namespace hm
