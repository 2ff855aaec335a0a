// The local ad provider: when no ad script has defined the ad-break API, this one stands in, so the
// game's video flow runs the same without a network: a rewarded break is always offered and any break
// "plays" for a moment and counts as viewed. window.hmLocalAds.next = "dismissed" (or "notReady") makes
// the next break end that way instead, for trying the other outcomes.
(function () {
  if (typeof window.adBreak === "function") return;
  var local = { playMs: 300, next: "viewed", breaks: 0 };
  window.hmLocalAds = local;
  window.adConfig = function (options) {
    if (options && typeof options.onReady === "function") setTimeout(options.onReady, 0);
  };
  window.adBreak = function (o) {
    var call = function (name, arg) { if (o && typeof o[name] === "function") o[name](arg); };
    var status = local.next;
    local.next = "viewed";
    local.breaks++;
    var done = function (s) {
      call("adBreakDone", { breakType: o.type, breakName: o.name, breakFormat: o.type === "reward" ? "reward" : "interstitial", breakStatus: s });
    };
    var play = function (onEnd) {
      call("beforeAd");
      setTimeout(function () { onEnd(); call("afterAd"); done(status); }, local.playMs);
    };
    setTimeout(function () {
      if (status === "notReady") { done(status); return; }
      if (o.type === "reward") {
        call("beforeReward", function showAdFn() {
          play(function () { call(status === "dismissed" ? "adDismissed" : "adViewed"); });
        });
      } else {
        play(function () {});
      }
    }, 0);
  };
})();
