/*
 * Runs ad breaks through the page's adBreak function and turns its callbacks into one result per
 * show. A rewarded break moves from Idle to Requested, to Offered when the page hands over a show
 * function, to Showing, and back to Idle when the break is done. An interstitial has no offer
 * stage: Show starts it directly. The page calls back through the exported C functions into the
 * static methods, which share the state below.
 */
#include "platform/web/WebAds.h"

#include <emscripten.h>

#include "platform/Log.h"

namespace {

// Results: 0 finished, 1 skipped, 2 failed (WebAds::Result). breakStatus "viewed" is a finished video,
// "dismissed" a skipped one; anything else ("notReady", "timeout", "error", ...) is a failure.
EM_JS(int, hm_js_ad_break, (int reward, const char* name), {
  if (typeof window.adBreak !== "function") return 0;
  var status = function(info) {
    // A missing info or status compares equal to neither name and so counts as failed.
    var s = info && info.breakStatus;
    return s === "viewed" ? 0 : s === "dismissed" ? 1 : 2;
  };
  var o = {
    type: reward ? "reward" : "next",
    name: UTF8ToString(name),
    beforeAd: function() { Module._hm_web_ad_before(); },
    afterAd: function() { Module._hm_web_ad_after(); },
    adBreakDone: function(info) { Module._hm_web_ad_done(status(info)); },
  };
  if (reward) {
    // The page's function that starts the video is kept on Module until Show uses it.
    o.beforeReward = function(showAdFn) { Module.hmShowAd = showAdFn; Module._hm_web_ad_offered(); };
    o.adDismissed = function() { Module._hm_web_ad_outcome(1); };
    o.adViewed = function() { Module._hm_web_ad_outcome(0); };
  }
  try { window.adBreak(o); } catch (e) { console.warn("adBreak failed", e); return 0; }
  return 1;
});

EM_JS(int, hm_js_show_offered, (void), {
  var show = Module.hmShowAd;
  Module.hmShowAd = null;
  if (typeof show !== "function") return 0;
  try { show(); } catch (e) { console.warn("showAdFn failed", e); return 0; }
  return 1;
});

enum class Phase { Idle, Requested, Offered, Showing };
Phase g_reward = Phase::Idle;     // the rewarded break's progress
bool g_interstitial = false;      // an interstitial break is under way
bool g_playing = false;
int g_outcome = -1;               // the reward break's adViewed / adDismissed, -1 before either
void (*g_done)(hm::WebAds::Result) = nullptr;
hm::WebAds::Result g_last = hm::WebAds::Result::Failed;

void Finish(hm::WebAds::Result r) {
  g_last = r;
  auto done = g_done;
  // Cleared before the call, so that a callback which starts another show does not have its new
  // callback wiped.
  g_done = nullptr;
  if (done) done(r);
}

}  // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE void hm_web_ad_offered() { hm::WebAds::Offered(); }
EMSCRIPTEN_KEEPALIVE void hm_web_ad_before() { hm::WebAds::Before(); }
EMSCRIPTEN_KEEPALIVE void hm_web_ad_after() { hm::WebAds::After(); }
EMSCRIPTEN_KEEPALIVE void hm_web_ad_outcome(int r) { hm::WebAds::Outcome(r); }
EMSCRIPTEN_KEEPALIVE void hm_web_ad_done(int r) { hm::WebAds::Done(r); }
}

namespace hm {

void WebAds::Request(const std::string& placement) {
  if (placement != kRewarded || g_reward != Phase::Idle) return;
  g_reward = Phase::Requested;
  // Forgets the previous break's outcome, which would otherwise decide this one's result.
  g_outcome = -1;
  if (!hm_js_ad_break(1, placement.c_str())) {
    g_reward = Phase::Idle;
    Log::Write("Ads: no ad-break API on the page");
  }
}

bool WebAds::IsReady(const std::string& placement) {
  if (placement == kRewarded) return g_reward == Phase::Offered;
  return !g_interstitial && g_reward != Phase::Showing;
}

bool WebAds::Show(const std::string& placement, void (*done)(Result)) {
  if (!IsReady(placement)) return false;
  // Stored before the page is called, since a result may arrive during that call. True means the
  // result goes through done, which has already run if starting failed.
  g_done = done;
  if (placement == kRewarded) {
    g_reward = Phase::Showing;
    if (!hm_js_show_offered()) {
      g_reward = Phase::Idle;
      Finish(Result::Failed);
    }
    return true;
  }
  g_interstitial = true;
  if (!hm_js_ad_break(0, placement.c_str())) {
    g_interstitial = false;
    Finish(Result::Failed);
  }
  return true;
}

bool WebAds::playing() { return g_playing; }
WebAds::Result WebAds::last() { return g_last; }

void WebAds::Offered() {
  // An offer in any other phase is ignored.
  if (g_reward == Phase::Requested) g_reward = Phase::Offered;
}
void WebAds::Before() { g_playing = true; }
void WebAds::After() { g_playing = false; }
void WebAds::Outcome(int result) { g_outcome = result; }

void WebAds::Done(int status) {
  g_playing = false;
  if (g_interstitial) {
    g_interstitial = false;
    // A status outside 0 to 2 counts as failed: 7 becomes 2.
    Finish(static_cast<Result>(status >= 0 && status <= 2 ? status : 2));
    return;
  }
  // A reward break ends here whether or not it was offered or shown.
  const Phase was = g_reward;
  // Idle before Finish, so the callback can already request the next video. A break that ends
  // while Requested or Offered reports nothing, as no show is waiting for it.
  g_reward = Phase::Idle;
  if (was == Phase::Showing) {
    // The outcome decides here, not the status: viewed gives Finished, dismissed Skipped, and -1,
    // with neither reported, Failed.
    Finish(g_outcome == 0 ? Result::Finished : g_outcome == 1 ? Result::Skipped : Result::Failed);
  }
}

}  // namespace hm
