#include "platform/web/WebStorage.h"

#include <emscripten.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Log.h"

namespace {

// The JavaScript side. IDBFS is emscripten's IndexedDB-backed file system; syncfs(true) copies it in
// once. Copies out write only the files that changed, with their folders, in one transaction started in
// the frame that changed them. A transaction still under way when the page goes (a reload a moment after
// a purchase) may be dropped, so each changed file of up to 256 KB is also put, synchronously, in a
// journal in localStorage, and taken out once its transaction has committed; the next start plays back
// what the journal still holds over what IndexedDB had. Web Locks make one tab the folder's writer; a
// second tab reads the saves and writes none.
EM_JS(void, hm_js_mount, (const char* root), {
  var path = UTF8ToString(root);
  var JOURNAL = "hollowmere-journal:";
  var b64 = function(u8) {
    var s = "";
    for (var i = 0; i < u8.length; i += 32768) s += String.fromCharCode.apply(null, u8.subarray(i, i + 32768));
    return btoa(s);
  };
  var unb64 = function(t) {
    var s = atob(t), u = new Uint8Array(s.length);
    for (var i = 0; i < s.length; i++) u[i] = s.charCodeAt(i);
    return u;
  };
  // Writes `files` (and the folders they lie in) to IndexedDB in one transaction; done(ok) at its end.
  var write = function(files, done) {
    var db = IDBFS.dbs[path];
    if (!db) return false;
    var journal = [];
    var names = {};
    files.forEach(function(file) {
      var value = null;
      try {
        var st = FS.stat(file);
        if (FS.isFile(st.mode)) {
          var data = FS.readFile(file);
          if (data.length <= 262144) value = JSON.stringify({ m: st.mode, t: st.mtime.getTime(), d: b64(data) });
        }
      } catch (e) {
        value = JSON.stringify({ gone: true });
      }
      if (value !== null) {
        try { localStorage.setItem(JOURNAL + file, value); journal.push([JOURNAL + file, value]); } catch (e) {}
      }
      for (var p = file; p.length > path.length && p.indexOf(path + "/") === 0; p = p.substring(0, p.lastIndexOf("/")))
        names[p] = true;
    });
    var tx;
    try { tx = db.transaction([IDBFS.DB_STORE_NAME], "readwrite"); } catch (e) { return false; }
    var store = tx.objectStore(IDBFS.DB_STORE_NAME);
    Object.keys(names).forEach(function(name) {
      IDBFS.loadLocalEntry(name, function(err, entry) {
        if (err) store.delete(name); else store.put(entry, name);
      });
    });
    tx.oncomplete = function() {
      journal.forEach(function(j) { if (localStorage.getItem(j[0]) === j[1]) localStorage.removeItem(j[0]); });
      done(true);
    };
    tx.onabort = function() { console.warn("IndexedDB not written", tx.error); done(false); };
    return true;
  };
  // What the journal holds that IndexedDB may not: played back over the folder just copied in.
  var playBack = function() {
    var files = [];
    var keys = [];
    try { for (var i = 0; i < localStorage.length; i++) keys.push(localStorage.key(i)); } catch (e) { return files; }
    keys.forEach(function(key) {
      if (!key || key.indexOf(JOURNAL + path + "/") !== 0) return;
      var file = key.substring(JOURNAL.length);
      try {
        var e = JSON.parse(localStorage.getItem(key));
        if (e.gone) {
          try { FS.unlink(file); } catch (x) {}
        } else {
          FS.mkdirTree(file.substring(0, file.lastIndexOf("/")));
          FS.writeFile(file, unb64(e.d));
          FS.chmod(file, e.m);
          FS.utime(file, e.t, e.t);
        }
        files.push(file);
      } catch (x) {
        console.warn("a journal entry could not be played back", file, x);
      }
    });
    return files;
  };
  Module.hmStoreWrite = write;
  var mount = function(owner) {
    Module.hmStoreOwner = owner;
    if (!owner) {  // said on the page too, as the desktop says it in its log
      var note = document.createElement("div");
      note.id = "elsewhere";
      note.textContent = "Hollowmere is open in another tab: nothing you do here is saved.";
      note.style.cssText = "position:fixed;left:0;right:0;top:env(safe-area-inset-top,0px);padding:6px;" +
        "background:#1b1f2acc;color:#e8e2d0;font:14px sans-serif;text-align:center;pointer-events:none";
      document.body.appendChild(note);
    }
    try { FS.mkdir(path); } catch (e) {}
    FS.mount(IDBFS, {}, path);
    FS.syncfs(true, function(err) {
      if (err) console.warn("IndexedDB not readable", err);
      var played = playBack();
      // The owner makes what it played back lasting; the journal keeps it until then.
      if (owner && played.length) write(played, function() {});
      Module._hm_web_storage_loaded(err ? 0 : 1, owner ? 1 : 0);
    });
  };
  if (!navigator.locks || typeof AbortController === "undefined") return mount(true);
  // A reload or a navigation within the tab releases the page before's lock a moment after this page
  // starts, so it is waited for a little; a lock still held then is another tab's.
  var settled = false, wait = new AbortController();
  var timer = setTimeout(function() {
    if (settled) return;
    settled = true;
    wait.abort();
    mount(false);
  }, 1000);
  navigator.locks.request("hollowmere-data", { signal: wait.signal }, function(lock) {
    if (settled) return;
    settled = true;
    clearTimeout(timer);
    mount(true);
    return new Promise(function() {});  // held for as long as the page lives
  }).catch(function() {
    if (settled) return;  // the wait ran out: mounted already, without the lock
    settled = true;
    clearTimeout(timer);
    mount(true);  // no lock to be had at all: one tab is the usual case
  });
});

EM_JS(int, hm_js_write, (const char* const* paths, int count), {
  var files = [];
  for (var i = 0; i < count; i++) files.push(UTF8ToString(HEAP32[(paths >> 2) + i]));
  return Module.hmStoreWrite(files, function(ok) { Module._hm_web_storage_copied(ok ? 1 : 0); }) ? 1 : 0;
});

void (*g_ready)() = nullptr;
bool g_owner = true;
std::vector<std::string> g_changed;  // files changed since the last copy began
std::vector<std::string> g_writing;  // the files of the copy under way
bool g_running = false;              // a copy out is under way
double g_lastStart = -1e30;
int g_done = 0;
bool g_lastOk = true;

void StartCopy() {
  if (!g_owner || g_changed.empty()) return;
  g_writing.swap(g_changed);
  g_changed.clear();
  std::vector<const char*> paths;
  paths.reserve(g_writing.size());
  for (const std::string& p : g_writing) paths.push_back(p.c_str());
  g_lastStart = emscripten_get_now();
  g_running = hm_js_write(paths.data(), static_cast<int>(paths.size())) != 0;
  if (!g_running) {  // no database: the files wait for the next try
    g_changed.insert(g_changed.end(), g_writing.begin(), g_writing.end());
    g_writing.clear();
  }
}

}  // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE void hm_web_storage_loaded(int ok, int owner) { hm::WebStorage::Loaded(ok != 0, owner != 0); }
EMSCRIPTEN_KEEPALIVE void hm_web_storage_copied(int ok) { hm::WebStorage::CopyEnded(ok != 0); }
}

namespace hm {

void WebStorage::Mount(const std::string& root, void (*ready)()) {
  g_ready = ready;
  hm_js_mount(root.c_str());
}

void WebStorage::Loaded(bool ok, bool owner) {
  // An unreadable store still lets the game start; its saves then stay in memory unless a copy works.
  if (!ok) Log::Write("Saved data not readable from IndexedDB; starting with defaults");
  g_owner = owner;
  if (!owner) Log::Write("The game is open in another tab: this one saves nothing");
  g_changed.clear();  // what the copy in itself wrote is in IndexedDB already
  g_lastStart = emscripten_get_now();  // a batch interval counts from here
  if (g_ready) g_ready();
}

void WebStorage::NoteChange(const std::string& path) {
  if (std::find(g_changed.begin(), g_changed.end(), path) == g_changed.end()) g_changed.push_back(path);
}

void WebStorage::Update(double nowMs) {
  if (!g_changed.empty() && !g_running && nowMs - g_lastStart >= WebStorage::batchMs) StartCopy();
}

void WebStorage::Flush() {
  if (!g_running) StartCopy();  // else the copy under way is followed by one at its end
}

void WebStorage::CopyEnded(bool ok) {
  g_running = false;
  ++g_done;
  g_lastOk = ok;
  if (!ok) {
    Log::Write("Saved data not written to IndexedDB; trying again");
    for (const std::string& p : g_writing)  // the next frame tries them again
      if (std::find(g_changed.begin(), g_changed.end(), p) == g_changed.end()) g_changed.push_back(p);
  }
  g_writing.clear();
  StartCopy();  // whatever changed while this one ran
}

bool WebStorage::Settled() { return g_owner && g_changed.empty() && !g_running; }
bool WebStorage::owner() { return g_owner; }
int WebStorage::copiesDone() { return g_done; }
bool WebStorage::lastCopyOk() { return g_lastOk; }

}  // namespace hm
