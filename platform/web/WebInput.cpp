#include "platform/web/WebInput.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstring>

#include "platform/Input.h"
#include "platform/Scene.h"
#include "platform/web/WebCanvas.h"
#include "platform/web/WebStorage.h"

namespace hm {
namespace {

Scene* g_scene = nullptr;
const WebCanvas* g_canvas = nullptr;
long g_finger = -1;  // the identifier of the finger that is the pointer; -1 when none is down
bool g_visible = true;  // what the page's visibility says
bool g_away = false;    // the quit screen is up

// Whatever audio contexts the page made are resumed (the page keeps the list; see index.html).
EM_JS(void, hm_js_resume_audio, (void), {
  if (Module.hmResumeAudio) Module.hmResumeAudio();
});

// A phone's back button is the browser's history: guard entries on top of the page's own catch it as the
// back key (the quit dialog). Chrome's back button skips every entry of a page that added one without a
// user activation, and after a back it honours only a fresh activation, so the guards are added in a
// touch, click or key, never at load or in popstate; two of them, so a second back (closing the dialog)
// still lands on the page. The depth rides in each entry's state.
EM_JS(void, hm_js_catch_back, (void), {
  var kDepth = 2;
  var depth = function() { return history.state && history.state.hmBack ? history.state.hmBack : 0; };
  var arm = function() {
    for (var d = depth() + 1; d <= kDepth; ++d) history.pushState({ hmBack: d }, "");
  };
  ["touchend", "mouseup", "keydown"].forEach(function(type) {
    window.addEventListener(type, function(e) {
      if (type === "keydown" && e.key === "Escape") return;  // not an activation: Escape is the back key
      if (depth() < kDepth) arm();
    }, true);
  });
  window.addEventListener("popstate", function() {
    if (document.getElementById("hm-quit")) history.go(-(depth() + 1));  // past the page, as asked
    else Module._hm_web_back();
  });
});

// Quitting. An installed app's window may close itself; a tab may not (Chrome refuses with a console
// warning), and leaving through history would drop the player wherever they came from. So the page pauses
// under a screen of its own, whose PLAY gives the game back; in an installed window that stays open it
// is the same. A back gesture over it leaves the page.
EM_JS(void, hm_js_leave, (void), {
  var app = navigator.standalone === true || ["standalone", "fullscreen", "minimal-ui"].some(function(m) {
    return window.matchMedia && window.matchMedia("(display-mode: " + m + ")").matches;
  });
  if (app) window.close();
  if (document.getElementById("hm-quit")) return;
  var screen = document.createElement("div");
  screen.id = "hm-quit";
  screen.style.cssText = "position:fixed;inset:0;z-index:10;display:flex;align-items:center;justify-content:center;" +
    "background:rgba(15,18,26,0.8);color:#ede7d6;font:bold 26px/1.25 'DejaVu Sans',Verdana,sans-serif;" +
    "text-align:center;touch-action:none;user-select:none";
  var card = document.createElement("div");  // the game's card colour
  card.style.cssText = "display:flex;flex-direction:column;align-items:center;gap:24px;padding:36px 28px;" +
    "margin:16px;background:rgba(56,66,94,0.92)";
  var title = document.createElement("div");
  title.textContent = "THANKS FOR PLAYING";
  var note = document.createElement("div");
  note.textContent = "THE GAME IS PAUSED";
  note.style.cssText = "font-size:17px;color:#b9c0cf";
  var play = document.createElement("button");
  play.id = "hm-quit-play";
  play.textContent = "PLAY";
  play.style.cssText = "font:inherit;font-size:40px;padding:16px 64px;border:0;border-radius:0;" +
    "background:#fac738;color:#1a171f;cursor:pointer";
  play.addEventListener("click", function() {
    screen.remove();
    Module._hm_web_resume();
  });
  card.append(title, note, play);
  screen.appendChild(card);
  document.body.appendChild(screen);
});

Vec2 ToScreen(long x, long y) {
  Vec2 p{};
  g_canvas->ToScreen(static_cast<double>(x), static_cast<double>(y), p.x, p.y);
  return p;
}

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void*) {
  if (!g_scene) return EM_TRUE;
  Input& in = g_scene->input();
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    if (!t.isChanged) continue;
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
      if (g_finger >= 0) continue;  // one pointer: later fingers do nothing while the first is down
      g_finger = t.identifier;
      in.FeedPointerDown(ToScreen(t.targetX, t.targetY));
    } else if (t.identifier == g_finger) {
      if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
        in.FeedPointerMove(ToScreen(t.targetX, t.targetY));
      } else {
        in.FeedPointerUp(ToScreen(t.targetX, t.targetY));
        g_finger = -1;
      }
    }
  }
  if (type == EMSCRIPTEN_EVENT_TOUCHEND) hm_js_resume_audio();
  return EM_TRUE;  // cancels the mouse events the browser would make from this touch
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void*) {
  if (!g_scene || (e->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE)) return EM_FALSE;
  Input& in = g_scene->input();
  if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
    in.FeedPointerDown(ToScreen(e->targetX, e->targetY));
  } else if (type == EMSCRIPTEN_EVENT_MOUSEUP || type == EMSCRIPTEN_EVENT_MOUSELEAVE) {
    in.FeedPointerUp(ToScreen(e->targetX, e->targetY));
    hm_js_resume_audio();
  } else {
    in.FeedPointerMove(ToScreen(e->targetX, e->targetY));
  }
  return EM_TRUE;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void*) {
  if (!g_scene) return EM_FALSE;
  if (type == EMSCRIPTEN_EVENT_KEYUP) {
    hm_js_resume_audio();
    return EM_FALSE;
  }
  if (e->repeat || g_away) return EM_FALSE;  // the quit screen's game is paused: keys would wait for it
  Input& in = g_scene->input();
  if (!std::strcmp(e->key, "Escape") || !std::strcmp(e->key, "GoBack") || !std::strcmp(e->key, "BrowserBack")) {
    in.FeedKey(Key::Back);
  } else if (!std::strcmp(e->code, "KeyS")) {
    in.FeedKey(Key::S);
  } else if (!std::strcmp(e->code, "KeyI")) {
    in.FeedKey(Key::I);
  } else if (!std::strcmp(e->code, "KeyA")) {
    in.FeedKey(Key::A);
  } else {
    return EM_FALSE;  // the browser keeps its own keys
  }
  return EM_TRUE;
}

// The app's focus: the page shown and the game not quit.
void SetFocus(bool visible, bool away) {
  const bool was = g_visible && !g_away;
  g_visible = visible;
  g_away = away;
  const bool now = g_visible && !g_away;
  if (now == was || !g_scene) return;
  g_scene->SetFocus(now);
  // The game saved on focus loss; a hidden page may be closed before the next batch, so copy out now.
  if (!now) WebStorage::Flush();
}

void SetVisible(bool visible) { SetFocus(visible, g_away); }

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
  SetVisible(!e->hidden);
  return EM_TRUE;
}

// Browsers that leave a page without hiding it first still send pagehide; a page restored from the
// back-forward cache sends pageshow.
EM_JS(void, hm_js_watch_pagehide, (void), {
  window.addEventListener("pagehide", function() { Module._hm_web_page_shown(0); });
  window.addEventListener("pageshow", function(e) { if (e.persisted) Module._hm_web_page_shown(1); });
});

}  // namespace
}  // namespace hm

extern "C" {
EMSCRIPTEN_KEEPALIVE void hm_web_back() {
  if (hm::g_scene) hm::g_scene->input().FeedKey(hm::Key::Back);
}
EMSCRIPTEN_KEEPALIVE void hm_web_page_shown(int shown) { hm::SetVisible(shown != 0); }
EMSCRIPTEN_KEEPALIVE void hm_web_resume() { hm::SetFocus(hm::g_visible, false); }
}

namespace hm {

void WebInput::Leave() {
  SetFocus(g_visible, true);  // what the game saves on its way out, copied to IndexedDB at once
  hm_js_leave();
}

void WebInput::SetScene(Scene* scene) { g_scene = scene; }
bool WebInput::focused() { return g_visible && !g_away; }
bool WebInput::away() { return g_away; }

void WebInput::Attach(Scene* scene, const WebCanvas* canvas, const char* selector) {
  g_scene = scene;
  g_canvas = canvas;
  emscripten_set_touchstart_callback(selector, nullptr, EM_TRUE, OnTouch);
  emscripten_set_touchmove_callback(selector, nullptr, EM_TRUE, OnTouch);
  emscripten_set_touchend_callback(selector, nullptr, EM_TRUE, OnTouch);
  emscripten_set_touchcancel_callback(selector, nullptr, EM_TRUE, OnTouch);
  emscripten_set_mousedown_callback(selector, nullptr, EM_TRUE, OnMouse);
  emscripten_set_mouseup_callback(selector, nullptr, EM_TRUE, OnMouse);
  emscripten_set_mousemove_callback(selector, nullptr, EM_TRUE, OnMouse);
  // A press that leaves the canvas ends there, so the button is never left held.
  emscripten_set_mouseleave_callback(selector, nullptr, EM_TRUE, OnMouse);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, OnKey);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, OnKey);
  emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, OnVisibility);
  hm_js_watch_pagehide();
  hm_js_catch_back();
  EmscriptenVisibilityChangeEvent v;
  if (emscripten_get_visibility_status(&v) == EMSCRIPTEN_RESULT_SUCCESS) g_visible = !v.hidden;
}

}  // namespace hm
