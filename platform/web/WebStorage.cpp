#include "platform/web/WebStorage.h"

#include <emscripten.h>

#include "platform/Log.h"

namespace {

// The JavaScript side: IDBFS is emscripten's IndexedDB-backed file system; syncfs(true) copies in,
// syncfs(false) copies out. Each reports back through the exported functions below.
EM_JS(void, hm_js_mount, (const char* root), {
  var path = UTF8ToString(root);
  try { FS.mkdir(path); } catch (e) {}
  FS.mount(IDBFS, {}, path);
  FS.syncfs(true, function(err) {
    if (err) console.warn("IndexedDB not readable", err);
    Module._hm_web_storage_loaded(err ? 0 : 1);
  });
});

EM_JS(void, hm_js_copy_out, (void), {
  FS.syncfs(false, function(err) {
    if (err) console.warn("IndexedDB not written", err);
    Module._hm_web_storage_copied(err ? 0 : 1);
  });
});

void (*g_ready)() = nullptr;
bool g_changed = false;   // changes not yet in a copy that has begun
bool g_running = false;   // a copy out is under way
bool g_again = false;     // Flush asked while one ran: start another when it ends
double g_lastStart = -1e30;
int g_done = 0;
bool g_lastOk = true;

void StartCopy() {
  g_changed = false;
  g_again = false;
  g_running = true;
  g_lastStart = emscripten_get_now();
  hm_js_copy_out();
}

}  // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE void hm_web_storage_loaded(int ok) { hm::WebStorage::Loaded(ok != 0); }
EMSCRIPTEN_KEEPALIVE void hm_web_storage_copied(int ok) { hm::WebStorage::CopyEnded(ok != 0); }
}

namespace hm {

void WebStorage::Mount(const std::string& root, void (*ready)()) {
  g_ready = ready;
  hm_js_mount(root.c_str());
}

void WebStorage::Loaded(bool ok) {
  // An unreadable store still lets the game start; its saves then stay in memory unless a copy works.
  if (!ok) Log::Write("Saved data not readable from IndexedDB; starting with defaults");
  g_lastStart = emscripten_get_now();  // the start-up's own writes gather into the first batch
  if (g_ready) g_ready();
}

void WebStorage::NoteChange(const std::string&) { g_changed = true; }

void WebStorage::Update(double nowMs) {
  if (g_changed && !g_running && nowMs - g_lastStart >= WebStorage::batchMs) StartCopy();
}

void WebStorage::Flush() {
  if (g_running) g_again = true;
  else StartCopy();
}

void WebStorage::CopyEnded(bool ok) {
  g_running = false;
  ++g_done;
  g_lastOk = ok;
  if (!ok) {
    Log::Write("Saved data not written to IndexedDB; trying again");
    g_changed = true;  // the batch timer retries
  }
  if (g_again) StartCopy();
}

bool WebStorage::Settled() { return !g_changed && !g_running && !g_again; }
int WebStorage::copiesDone() { return g_done; }
bool WebStorage::lastCopyOk() { return g_lastOk; }

}  // namespace hm
