/*
 * Hands a PNG's bytes to the browser and brings back one outcome number. SharePng reads the file
 * and the script shares or downloads it; the result returns through hm_web_share_ended to Ended,
 * which stores it and then calls the callback. g_done and g_last are single slots, overwritten by
 * each share.
 */
#include "platform/web/WebShare.h"

#include <emscripten.h>

#include "platform/FileIO.h"
#include "platform/Log.h"

namespace {

// 0 shared, 1 downloaded, 2 cancelled, 3 failed, as WebShare::Result. Only a user's own cancel
// (AbortError) counts as cancelled; a share sheet that refuses the file falls back to the download.
EM_JS(void, hm_js_share_png, (const unsigned char* bytes, int size, const char* name, const char* text), {
  var data = HEAPU8.slice(bytes, bytes + size);
  var fileName = UTF8ToString(name);
  var message = UTF8ToString(text);
  var blob = new Blob([data], { type: "image/png" });
  var download = function() {
    try {
      var url = URL.createObjectURL(blob);
      var a = document.createElement("a");
      a.href = url;
      a.download = fileName;
      document.body.appendChild(a);
      a.click();
      a.remove();
      // The click only starts the download, so the URL is kept for ten seconds for the browser to
      // read from.
      setTimeout(function() { URL.revokeObjectURL(url); }, 10000);
      // Reported once the click is made, without waiting for the file to be saved.
      Module._hm_web_share_ended(1);
    } catch (e) {
      console.warn("download failed", e);
      Module._hm_web_share_ended(3);
    }
  };
  var file = null;
  try { file = new File([blob], fileName, { type: "image/png" }); } catch (e) {}
  var shareData = { files: file ? [file] : [], text: message };
  if (file && navigator.canShare && navigator.share && navigator.canShare(shareData)) {
    navigator.share(shareData).then(function() { Module._hm_web_share_ended(0); }, function(e) {
      if (e && e.name === "AbortError") Module._hm_web_share_ended(2);
      else download();
    });
  } else {
    download();
  }
});

void (*g_done)(hm::WebShare::Result) = nullptr;
hm::WebShare::Result g_last = hm::WebShare::Result::Failed;

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void hm_web_share_ended(int result) { hm::WebShare::Ended(result); }

namespace hm {

void WebShare::SharePng(const std::string& pngPath, const std::string& text, void (*done)(Result)) {
  // Stored before the read, so a failure below reaches this callback too, before SharePng returns.
  g_done = done;
  // A capture of a phone's screen is a few MB at most.
  FileRead png = FileIO::Read(pngPath, 64 * 1024 * 1024);
  if (!png.ok() || png.bytes.empty()) {
    Log::Write("Share: no picture: " + (png.ok() ? pngPath + " is empty" : png.error));
    Ended(static_cast<int>(Result::Failed));
    return;
  }
  // "/tmp/a.png" gives "a.png"; without a slash, npos + 1 wraps to 0 and the whole path is the
  // name.
  std::string name = pngPath.substr(pngPath.find_last_of('/') + 1);
  if (name.size() < 4 || name.compare(name.size() - 4, 4, ".png") != 0) name += ".png";
  // The script copies the bytes before it returns, so `png` may go away while the share sheet is
  // still open.
  hm_js_share_png(png.bytes.data(), static_cast<int>(png.bytes.size()), name.c_str(), text.c_str());
}

void WebShare::Ended(int result) {
  // A number outside 0 to 3 becomes Failed, so the cast yields only named results.
  g_last = result >= 0 && result <= 3 ? static_cast<Result>(result) : Result::Failed;
  if (g_done) g_done(g_last);
}

WebShare::Result WebShare::last() { return g_last; }

}  // namespace hm
