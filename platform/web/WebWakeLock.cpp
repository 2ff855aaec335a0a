#include "platform/web/WebWakeLock.h"

#include <emscripten.h>

namespace hm {
namespace {

// The lock lives on the page: a request is asynchronous, and the browser may end it at any time.
EM_JS(void, hm_js_wake_lock, (int want), {
  var w = Module.hmWake;
  if (!w) {
    w = Module.hmWake = { want: false, lock: null, asking: false };
    w.take = function() {
      if (!w.want || w.lock || w.asking || document.visibilityState !== "visible") return;
      if (!navigator.wakeLock) return;
      w.asking = true;
      navigator.wakeLock.request("screen").then(function(lock) {
        w.asking = false;
        if (!w.want) { lock.release().catch(function() {}); return; }
        w.lock = lock;
        lock.addEventListener("release", function() { if (w.lock === lock) w.lock = null; });
      }, function() { w.asking = false; });  // refused: the screen may sleep, nothing more
    };
    document.addEventListener("visibilitychange", w.take);
  }
  w.want = want !== 0;
  if (w.want) w.take();
  else if (w.lock) {
    var held = w.lock;
    w.lock = null;
    held.release().catch(function() {});
  }
});

}  // namespace

void WebWakeLock::Want(bool on) {
  if (on == wanted_) return;
  wanted_ = on;
  hm_js_wake_lock(on ? 1 : 0);
}

}  // namespace hm
