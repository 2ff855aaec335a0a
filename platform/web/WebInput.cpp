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
bool g_focused = true;

// Whatever audio contexts the page made are resumed (the page keeps the list; see index.html).
EM_JS(void, hm_js_resume_audio, (void), {
  if (Module.hmResumeAudio) Module.hmResumeAudio();
});

// A phone's back button is the browser's history: one extra entry catches it as the back key (the quit
// dialog), and WebInput::Leave goes back past it.
EM_JS(void, hm_js_catch_back, (void), {
  if (!history.state || !history.state.hmBack) history.pushState({ hmBack: true }, "");
  window.addEventListener("popstate", function() {
    history.pushState({ hmBack: true }, "");
    Module._hm_web_back();
  });
});

EM_JS(void, hm_js_leave, (void), {
  // An installed app's window may close itself; a tab goes back to where it came from.
  try { window.close(); } catch (e) {}
  history.go(-2);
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
  if (e->repeat) return EM_FALSE;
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

void SetVisible(bool visible) {
  if (visible == g_focused || !g_scene) return;
  g_focused = visible;
  g_scene->SetFocus(visible);
  // The game saved on focus loss; a hidden page may be closed before the next batch, so copy out now.
  if (!visible) WebStorage::Flush();
}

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
}

namespace hm {

void WebInput::Leave() { hm_js_leave(); }

void WebInput::SetScene(Scene* scene) { g_scene = scene; }
bool WebInput::focused() { return g_focused; }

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
  if (emscripten_get_visibility_status(&v) == EMSCRIPTEN_RESULT_SUCCESS) g_focused = !v.hidden;
}

}  // namespace hm
